pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Projects

// The project creation wizard ("/projects/create"): a category, a type of that category, then title,
// description and budget. Continue moves on once the step's choice is made and creates the project
// on the last step; the page closes once the project exists, saying so. Cancel steps back, or leaves on the
// first step.
RoutePage {
    id: screen

    objectName: "createProjectScreen"

    function leave(): void {
        if (!RouterProvider.pop())
            RouterProvider.go("/projects");
    }

    ProjectCreationWizard {
        id: wizard
        onCreated: {
            // Said on the page the wizard returns to.
            AppSnackBar.show(AppLocalizations.current.projectCreated, 4000);
            screen.leave();
        }
        onCloseRequested: screen.leave()
    }

    ModernAppBar {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "Create New Project"
        leading: backButton
    }
    IconButton {
        id: backButton
        objectName: "back"
        iconName: "arrow_back"
        ToolTip.text: "Back"
        onClicked: screen.leave()
    }

    component ChoiceRow: ItemDelegate {
        id: row
        required property projectWizardChoiceRow modelData
        required property int index
        signal choose(int index)
        Layout.fillWidth: true
        onClicked: row.choose(row.index)
        contentItem: RowLayout {
            spacing: 10
            RadioButton {
                checked: row.modelData.selected
                onClicked: row.choose(row.index)
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Text {
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: row.modelData.title
                    color: AppTheme.colors.onSurface
                    font.pixelSize: 15
                    elide: Text.ElideRight
                }
                Text {
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    visible: row.modelData.hasDescription
                    textFormat: Text.PlainText
                    text: row.modelData.description
                    color: AppTheme.colors.onSurfaceVariant
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    component LoadState: ColumnLayout {
        id: state
        required property int view
        required property string errorText
        Layout.fillWidth: true
        visible: view !== ProjectLoad.Data
        Spinner {
            Layout.alignment: Qt.AlignHCenter
            visible: state.view === ProjectLoad.Loading
            size: 48
            strokeWidth: 4
            color: AppTheme.colors.primary
        }
        Text {
            objectName: "stepError"
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            visible: state.view === ProjectLoad.Error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: state.errorText
            color: AppTheme.colors.error
        }
    }

    component StepHeader: RowLayout {
        id: header
        required property int number
        required property string title
        required property bool complete
        required property bool active
        Layout.fillWidth: true
        spacing: 12
        Rectangle {
            implicitWidth: 28
            implicitHeight: 28
            radius: 14
            color: header.active || header.complete ? AppTheme.colors.primary : AppTheme.colors.surfaceContainerHighest
            Icon {
                anchors.centerIn: parent
                visible: header.complete
                name: "check"
                size: 18
                color: AppTheme.colors.onPrimary
            }
            Text {
                anchors.centerIn: parent
                visible: !header.complete
                textFormat: Text.PlainText
                text: header.number
                color: header.active ? AppTheme.colors.onPrimary : AppTheme.colors.onSurfaceVariant
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
        Text {
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: header.title
            color: header.active ? AppTheme.colors.onSurface : AppTheme.colors.onSurfaceVariant
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
    }

    component StepControls: RowLayout {
        Layout.topMargin: 8
        spacing: 12
        Button {
            objectName: "wizardContinue"
            highlighted: true
            text: "Continue"
            enabled: !wizard.isLoading
            onClicked: wizard.next()
        }
        Button {
            objectName: "wizardCancel"
            flat: true
            text: "Cancel"
            onClicked: wizard.back()
        }
    }

    Flickable {
        id: scroller
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentWidth: width
        contentHeight: steps.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: steps
            x: 24
            y: 24
            width: Math.min(scroller.width - 48, 760)
            spacing: 14

            StepHeader {
                objectName: "stepHeader_0"
                number: 1
                title: "Category"
                complete: wizard.hasCategory
                active: true
            }
            ColumnLayout {
                objectName: "categoryStep"
                Layout.fillWidth: true
                Layout.leftMargin: 40
                visible: wizard.currentStep === 0
                LoadState {
                    view: wizard.categoriesView
                    errorText: wizard.categoriesError
                }
                Repeater {
                    model: wizard.categoriesView === ProjectLoad.Data ? wizard.categories : []
                    ChoiceRow {
                        objectName: "category_" + index
                        onChoose: (i) => wizard.selectCategory(i)
                    }
                }
                StepControls {}
            }

            StepHeader {
                objectName: "stepHeader_1"
                number: 2
                title: "Type"
                complete: wizard.hasType
                active: wizard.currentStep >= 1
            }
            ColumnLayout {
                objectName: "typeStep"
                Layout.fillWidth: true
                Layout.leftMargin: 40
                visible: wizard.currentStep === 1
                Text {
                    visible: !wizard.hasCategory
                    textFormat: Text.PlainText
                    text: "Please select a category first."
                    color: AppTheme.colors.onSurfaceVariant
                }
                LoadState {
                    visible: wizard.hasCategory && view !== ProjectLoad.Data
                    view: wizard.typesView
                    errorText: wizard.typesError
                }
                Repeater {
                    model: wizard.hasCategory && wizard.typesView === ProjectLoad.Data ? wizard.types : []
                    ChoiceRow {
                        objectName: "type_" + index
                        onChoose: (i) => wizard.selectType(i)
                    }
                }
                StepControls {}
            }

            StepHeader {
                objectName: "stepHeader_2"
                number: 3
                title: "Details"
                complete: false
                active: wizard.currentStep >= 2
            }
            ColumnLayout {
                objectName: "detailsStep"
                Layout.fillWidth: true
                Layout.leftMargin: 40
                visible: wizard.currentStep === 2
                spacing: 8
                Text {
                    objectName: "wizardError"
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    visible: wizard.error.length > 0
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: wizard.error
                    color: AppTheme.colors.error
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Project Title"
                    color: AppTheme.colors.onSurfaceVariant
                    font.pixelSize: 12
                }
                TextField {
                    objectName: "wizardTitle"
                    horizontalAlignment: TextInput.AlignLeft
                    Layout.fillWidth: true
                    placeholderText: "Project Title"
                    text: wizard.title
                    onTextEdited: wizard.setTitle(text)
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Description"
                    color: AppTheme.colors.onSurfaceVariant
                    font.pixelSize: 12
                }
                TextArea {
                    objectName: "wizardDescription"
                    horizontalAlignment: TextEdit.AlignLeft
                    Layout.fillWidth: true
                    Layout.preferredHeight: 80
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    placeholderText: "Description"
                    onTextChanged: {
                        if (activeFocus)
                            wizard.setDescription(text);
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Budget"
                    color: AppTheme.colors.onSurfaceVariant
                    font.pixelSize: 12
                }
                TextField {
                    objectName: "wizardBudget"
                    horizontalAlignment: TextInput.AlignLeft
                    Layout.fillWidth: true
                    placeholderText: "Budget"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: wizard.budgetText
                    onTextEdited: wizard.setBudgetText(text)
                }
                Spinner {
                    objectName: "wizardBusy"
                    visible: wizard.isLoading
                    size: 48
                    strokeWidth: 4
                    color: AppTheme.colors.primary
                }
                StepControls {}
            }
        }
    }
}
