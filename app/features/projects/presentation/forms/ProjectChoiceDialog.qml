pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Projects

// "Select Project Type" or "Select Project Category": a searchable list with one choice at most,
// loaded anew each time it opens. A tap reports the new choice (empty: none) and closes.
Dialog {
    id: dialog

    property int kind: ProjectChoiceList.Types
    property string selectedId

    signal chosen(string id)

    objectName: "choiceDialog_" + (kind === ProjectChoiceList.Types ? "types" : "categories")
    title: kind === ProjectChoiceList.Types ? "Select Project Type" : "Select Project Category"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 460) - 32)
    height: Math.min(520, (parent ? parent.height : 520) - 64)

    BoundLoader {
        anchors.fill: parent
        active: dialog.opened || dialog.visible
        sourceComponent: ColumnLayout {
            spacing: 8
            ProjectChoiceList {
                id: choices
                kind: dialog.kind
                selectedId: dialog.selectedId
                onSelectionChanged: (id) => {
                    dialog.chosen(id);
                    dialog.close();
                }
            }
            TextField {
                objectName: "choiceSearch"
                horizontalAlignment: TextInput.AlignLeft
                Layout.fillWidth: true
                placeholderText: dialog.kind === ProjectChoiceList.Types ? "Search types..." : "Search categories..."
                onTextChanged: choices.search = text
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Spinner {
                    anchors.centerIn: parent
                    visible: choices.view === ProjectLoad.Loading
                    size: 48
                    strokeWidth: 4
                    color: AppTheme.colors.primary
                }
                Text {
                    objectName: "choiceError"
                    anchors.centerIn: parent
                    width: parent.width
                    visible: choices.view === ProjectLoad.Error
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: choices.errorText
                    color: AppTheme.colors.error
                }
                Text {
                    objectName: "choiceEmpty"
                    anchors.centerIn: parent
                    visible: choices.view === ProjectLoad.Data && choices.rows.length === 0
                    textFormat: Text.PlainText
                    text: dialog.kind === ProjectChoiceList.Types ? "No types found" : "No categories found"
                    color: AppTheme.colors.onSurfaceVariant
                }
                ListView {
                    anchors.fill: parent
                    clip: true
                    visible: choices.view === ProjectLoad.Data
                    model: choices.rows
                    delegate: ItemDelegate {
                        id: row
                        required property projectChoiceRow modelData
                        objectName: "choice_" + modelData.id
                        width: ListView.view.width
                        onClicked: choices.toggle(row.modelData.id)
                        contentItem: RowLayout {
                            spacing: 10
                            CheckBox {
                                checked: row.modelData.checked
                                onClicked: choices.toggle(row.modelData.id)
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
                                    elide: Text.ElideRight
                                }
                                Text {
                                    horizontalAlignment: Text.AlignLeft
                                    Layout.fillWidth: true
                                    visible: row.modelData.hasDescription
                                    textFormat: Text.PlainText
                                    text: row.modelData.description
                                    color: AppTheme.colors.onSurfaceVariant
                                    font.pixelSize: 12
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            text: "Close"
            flat: true
            onClicked: dialog.close()
        }
    }
}
