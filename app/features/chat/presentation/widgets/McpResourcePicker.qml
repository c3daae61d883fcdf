pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Chat

// The bottom sheet in which one resource of the connected MCP servers is picked. It loads when it
// opens (and on Refresh) and only lists and filters; `result` is the chosen resource once it
// closes, or one with an empty `uri` when it was closed otherwise.
Popup {
    id: sheet

    // The MCP service to read (null: the application's).
    property QtObject service: null
    // The chosen resource.
    property mcpResourceChoice result
    readonly property alias resources: resourceModel

    function choose(row: int): void {
        if (row < 0 || row >= resourceModel.count)
            return;
        sheet.result = resourceModel.resourceAt(row);
        sheet.close();
    }

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? parent.width : 400
    height: parent ? parent.height * 0.7 : 400
    x: 0
    y: parent ? parent.height - height : 0
    padding: 16

    onAboutToShow: resourceModel.load()

    McpResourcePickerModel {
        id: resourceModel
        service: sheet.service ? sheet.service : null
        onLoadFailed: (message) => loadError.show(message)
    }

    background: Item {
        // Rounded at the top only.
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: AppTheme.colors.surface
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 20
            color: AppTheme.colors.surface
        }
    }

    // Declared as a property of its own, not in place under contentItem: an id under a deferred
    // property would make its assignment immediate anyway.
    readonly property ColumnLayout body: ColumnLayout {
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Icon { name: "attach_file"; color: AppTheme.colors.primary }
            Text {
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                text: "Attach Resource"
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: AppTheme.colors.onSurface
                Layout.fillWidth: true
                elide: Text.ElideRight
            }
            IconButton {
                objectName: "refreshButton"
                iconName: "refresh"
                ToolTip.text: "Refresh Resources"
                onClicked: resourceModel.load()
            }
            IconButton {
                objectName: "closeButton"
                iconName: "close"
                onClicked: sheet.close()
            }
        }

        TextField {
            id: search
            objectName: "searchField"
            horizontalAlignment: TextInput.AlignLeft
            Layout.fillWidth: true
            placeholderText: "Search resources..."
            // The icon stands at the start: on the right in a right-to-left layout.
            leftPadding: LayoutMirroring.enabled ? 0 : 44
            rightPadding: LayoutMirroring.enabled ? 44 : 0
            onTextChanged: resourceModel.query = text
            background: Rectangle {
                radius: 12
                color: "transparent"
                border.width: search.activeFocus ? 2 : 1
                border.color: search.activeFocus ? AppTheme.colors.primary : AppTheme.colors.outline
                Icon {
                    name: "search"
                    size: 20
                    color: AppTheme.colors.onSurfaceVariant
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Spinner {
                objectName: "loadingSpinner"
                anchors.centerIn: parent
                visible: resourceModel.loading
                size: 32
                strokeWidth: 3
                color: AppTheme.colors.primary
            }

            Column {
                anchors.centerIn: parent
                visible: !resourceModel.loading && resourceModel.count === 0
                spacing: 8
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "folder_off"
                    size: 48
                    color: AppTheme.colors.onSurfaceVariant
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "emptyText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: resourceModel.emptyText
                    color: AppTheme.colors.onSurfaceVariant
                }
            }

            ListView {
                id: list
                objectName: "resourceList"
                anchors.fill: parent
                clip: true
                spacing: 6
                visible: !resourceModel.loading && resourceModel.count > 0
                model: resourceModel
                delegate: ItemDelegate {
                    id: row
                    objectName: "resourceCard"
                    required property int index
                    required property string name
                    required property string uri
                    required property string iconName
                    width: ListView.view.width
                    onClicked: sheet.choose(index)
                    background: Rectangle {
                        radius: 12
                        color: row.hovered ? AppTheme.alpha(AppTheme.colors.primary, 0.06) : AppTheme.alpha(AppTheme.colors.surfaceVariant, 0.5)
                    }
                    contentItem: RowLayout {
                        spacing: 12
                        Icon { name: row.iconName; color: AppTheme.colors.primary }
                        ColumnLayout {
                            spacing: 2
                            Layout.fillWidth: true
                            Text {
                                horizontalAlignment: Text.AlignLeft
                                textFormat: Text.PlainText
                                text: row.name
                                font.pixelSize: 15
                                font.weight: Font.Medium
                                color: AppTheme.colors.onSurface
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                Layout.fillWidth: true
                            }
                            Text {
                                horizontalAlignment: Text.AlignLeft
                                textFormat: Text.PlainText
                                text: row.uri
                                font.pixelSize: 12
                                color: AppTheme.colors.onSurfaceVariant
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                Layout.fillWidth: true
                            }
                        }
                    }
                }
            }

            // A failed load: the sheet stays usable, Refresh tries again.
            Rectangle {
                id: loadError
                objectName: "loadErrorSnackBar"
                property string message: ""
                function show(text: string): void { message = text; visible = true; hideTimer.restart(); }
                visible: false
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, loadErrorText.implicitWidth + 32)
                height: loadErrorText.implicitHeight + 20
                radius: 8
                color: AppTheme.colors.inverseSurface
                Text {
                    id: loadErrorText
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    objectName: "loadErrorText"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, loadError.parent.width - 32)
                    wrapMode: Text.Wrap
                    text: loadError.message
                    color: AppTheme.colors.inverseOnSurface
                }
                Timer { id: hideTimer; interval: 4000; onTriggered: loadError.visible = false }
            }
        }
    }
    contentItem: body
}
