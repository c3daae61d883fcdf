pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Projects

// "Edit Project": the loaded project's values, live validation, type and category choices, the date
// pair, budget, avatar and the active switch. "Update Project" sends the update and, once it
// succeeded, closes and the detail reloads; a failure keeps the dialog and its values.
Dialog {
    id: dialog

    required property ProjectDetailHolder detail

    signal notice(string text, bool isError)

    // Starts from the detail's last loaded project; does nothing before one has loaded.
    function openEditor(): void {
        if (!form.initializeFrom(dialog.detail))
            return;
        titleField.text = form.title;
        descriptionField.text = form.description;
        budgetField.text = form.budgetText;
        avatarField.text = form.avatarUrl;
        dialog.open();
    }

    objectName: "editProjectDialog"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    height: Math.min(760, (parent ? parent.height : 760) - 32)
    padding: 0

    ProjectEditForm {
        id: form
        onInvalid: (message) => dialogSnack.show(message, true, 4000)
        onFailed: (message) => {
            if (dialog.opened)
                dialogSnack.show(message, true, 5000);
        }
        onUpdated: (message) => {
            if (!dialog.opened)
                return;
            dialog.close();
            dialog.notice(message, false);
        }
    }

    component FieldError: Text {
        horizontalAlignment: Text.AlignLeft
        Layout.fillWidth: true
        visible: text.length > 0
        textFormat: Text.PlainText
        color: AppTheme.colors.error
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
    component FieldLabel: Text {
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        color: AppTheme.colors.onSurfaceVariant
        font.pixelSize: 12
    }
    component ChoiceButton: Button {
        id: choice
        required property string caption
        required property string iconName
        required property bool chosen
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        contentItem: RowLayout {
            spacing: 10
            Icon {
                name: choice.iconName
                size: 22
                color: AppTheme.colors.primary
            }
            ColumnLayout {
                spacing: 0
                Text {
                    textFormat: Text.PlainText
                    text: choice.caption
                    color: AppTheme.colors.onSurfaceVariant
                    font.pixelSize: 11
                }
                Text {
                    objectName: "choiceValue"
                    textFormat: Text.PlainText
                    text: choice.chosen ? "Selected" : "None"
                    color: AppTheme.colors.onSurface
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
            }
        }
    }

    Item {
        anchors.fill: parent
        Flickable {
            id: scroller
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: column.implicitHeight + 48
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                x: 24
                y: 24
                width: scroller.width - 48
                spacing: 10

                Text {
                    textFormat: Text.PlainText
                    text: "Edit Project"
                    color: AppTheme.colors.onSurface
                    font.pixelSize: 22
                    font.weight: Font.Bold
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Update project details"
                    color: AppTheme.colors.onSurfaceVariant
                    font.pixelSize: 14
                }

                FieldLabel { text: "Project Title *"; Layout.topMargin: 8 }
                TextField {
                    id: titleField
                    objectName: "editTitle"
                    horizontalAlignment: TextInput.AlignLeft
                    Layout.fillWidth: true
                    placeholderText: "Enter project title"
                    onTextEdited: form.setTitle(text)
                }
                FieldError { objectName: "titleError"; text: form.titleError }

                FieldLabel { text: "Description" }
                TextArea {
                    id: descriptionField
                    objectName: "editDescription"
                    horizontalAlignment: TextEdit.AlignLeft
                    Layout.fillWidth: true
                    Layout.preferredHeight: 96
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    placeholderText: "Enter project description"
                    onTextChanged: {
                        if (activeFocus)
                            form.setDescription(text);
                    }
                }
                FieldError { objectName: "descriptionError"; text: form.descriptionError }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    ChoiceButton {
                        objectName: "chooseType"
                        caption: "Type"
                        iconName: "category"
                        chosen: form.typeId.length > 0
                        onClicked: {
                            choiceDialog.kind = ProjectChoiceList.Types;
                            choiceDialog.selectedId = form.typeId;
                            choiceDialog.open();
                        }
                    }
                    ChoiceButton {
                        objectName: "chooseCategory"
                        caption: "Category"
                        iconName: "folder"
                        chosen: form.categoryId.length > 0
                        onClicked: {
                            choiceDialog.kind = ProjectChoiceList.Categories;
                            choiceDialog.selectedId = form.categoryId;
                            choiceDialog.open();
                        }
                    }
                }

                FieldError { objectName: "dateError"; text: form.dateError }
                DateRangePicker {
                    Layout.fillWidth: true
                    startDate: form.startDate
                    endDate: form.endDate
                    startLabel: form.startLabel
                    endLabel: form.endLabel
                    durationText: form.durationText
                    onStartPicked: (value) => form.setStartDate(value)
                    onEndPicked: (value) => form.setEndDate(value)
                    onStartCleared: form.setStartDate(new Date(NaN))
                    onEndCleared: form.setEndDate(new Date(NaN))
                }

                FieldLabel { text: "Budget"; Layout.topMargin: 4 }
                TextField {
                    id: budgetField
                    objectName: "editBudget"
                    horizontalAlignment: TextInput.AlignLeft
                    Layout.fillWidth: true
                    placeholderText: "Enter budget amount"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    // The icon stands at the start: on the right in a right-to-left layout.
                    leftPadding: LayoutMirroring.enabled ? 0 : 28
                    rightPadding: LayoutMirroring.enabled ? 28 : 0
                    onTextEdited: form.setBudgetText(text)
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: "$ "
                        color: AppTheme.colors.onSurfaceVariant
                    }
                }
                FieldError { objectName: "budgetError"; text: form.budgetError }

                FieldLabel { text: "Avatar URL" }
                TextField {
                    id: avatarField
                    objectName: "editAvatar"
                    horizontalAlignment: TextInput.AlignLeft
                    Layout.fillWidth: true
                    placeholderText: "Enter project avatar/logo URL"
                    onTextEdited: form.setAvatarUrl(text)
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: activeRow.implicitHeight + 20
                    radius: 12
                    color: AppTheme.colors.surfaceContainerLow
                    RowLayout {
                        id: activeRow
                        anchors.fill: parent
                        anchors.margins: 10
                        Text {
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: "Active Project"
                            color: AppTheme.colors.onSurface
                            font.pixelSize: 14
                        }
                        Switch {
                            objectName: "editActive"
                            checked: form.isActive
                            onToggled: form.setIsActive(checked)
                        }
                    }
                }

            }
        }

        SnackBar {
            id: dialogSnack
            objectName: "editSnack"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
        }
    }

    // Always in view, below the scrolling fields.
    footer: Pane {
        padding: 16
        topPadding: 8
        background: null
        RowLayout {
            anchors.fill: parent
            spacing: 12
            Button {
                objectName: "editCancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Cancel"
                onClicked: dialog.close()
            }
            Button {
                objectName: "editSubmit"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                highlighted: true
                text: "Update Project"
                onClicked: form.submit()
            }
        }
    }

    ProjectChoiceDialog {
        id: choiceDialog
        onChosen: (id) => {
            if (choiceDialog.kind === ProjectChoiceList.Types)
                form.setTypeId(id);
            else
                form.setCategoryId(id);
        }
    }
}
