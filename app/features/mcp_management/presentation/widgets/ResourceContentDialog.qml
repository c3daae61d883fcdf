pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Chat
import Zarn.McpManagement

// Reads one resource of a connected server and shows its text by the type the server listed.
Dialog {
    id: dialog

    property string localeName: "en"

    function show(serverId: string, uri: string, mimeType: string) {
        controller.open(serverId, uri, mimeType);
        dialog.open();
    }
    function t(key: string): string { return McpTexts.text(key, dialog.localeName) }

    objectName: "resource_dialog"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(800, (parent ? parent.width : 800) - 32)
    height: Math.min(600, (parent ? parent.height : 600) - 32)
    padding: 0

    ResourceContentController {
        id: controller
        provider: McpServersProvider
    }

    header: Rectangle {
        implicitHeight: headerColumn.implicitHeight + 24
        color: AppTheme.colors.primaryContainer
        radius: 12
        ColumnLayout {
            id: headerColumn
            anchors.fill: parent
            anchors.margins: 12
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                Icon { name: "description"; size: 22; color: AppTheme.colors.onPrimaryContainer }
                Text {
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    objectName: "resource_title"
                    text: dialog.t("resourceContent")
                    color: AppTheme.colors.onPrimaryContainer
                    font.pixelSize: AppTheme.text.titleMedium.pixelSize
                    font.weight: Font.DemiBold
                }
                IconButton {
                    objectName: "close_x"
                    iconName: "close"
                    ToolTip.text: dialog.t("close")
                    onClicked: dialog.close()
                }
            }
            Text {
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: controller.uri
                font.family: "monospace"
                font.pixelSize: 12
                elide: Text.ElideMiddle
                color: AppTheme.colors.onPrimaryContainer
            }
            Text {
                visible: controller.mimeType.length > 0
                textFormat: Text.PlainText
                text: dialog.t("mimeType") + ": " + controller.mimeType
                font.pixelSize: 12
                color: AppTheme.colors.onPrimaryContainer
            }
        }
    }

    Item {
        anchors.fill: parent
        // Loading.
        Column {
            visible: controller.loading
            anchors.centerIn: parent
            spacing: 8
            Spinner { anchors.horizontalCenter: parent.horizontalCenter; color: AppTheme.colors.primary }
            Text {
                textFormat: Text.PlainText
                text: dialog.t("loadingResource")
                color: AppTheme.colors.onSurfaceVariant
            }
        }
        // Failed.
        Column {
            visible: !controller.loading && controller.hasError
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 8
            Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "error"; size: 48; color: AppTheme.colors.error }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                text: dialog.t("loadFailed")
                color: AppTheme.colors.error
            }
            Text {
                objectName: "resource_error"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: controller.error
                font.pixelSize: 12
                color: AppTheme.colors.onSurface
            }
            Button {
                objectName: "retry"
                anchors.horizontalCenter: parent.horizontalCenter
                highlighted: true
                text: dialog.t("retry")
                onClicked: controller.load()
            }
        }
        // The content.
        Text {
            objectName: "resource_empty"
            visible: !controller.loading && controller.hasContent && controller.view === ResourceContentController.Empty
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: dialog.t("noDescription")
            color: AppTheme.colors.onSurfaceVariant
        }
        Flickable {
            visible: !controller.loading && controller.hasContent && controller.view !== ResourceContentController.Empty
            anchors.fill: parent
            anchors.margins: 16
            contentHeight: controller.view === ResourceContentController.Markdown ? markdown.implicitHeight : plain.implicitHeight
            clip: true
            CustomMarkdownWidget {
                id: markdown
                visible: controller.view === ResourceContentController.Markdown
                width: parent.width
                maximumWidth: parent.width
                text: controller.view === ResourceContentController.Markdown ? controller.content : ""
            }
            TextEdit {
                id: plain
                objectName: "resource_text"
                horizontalAlignment: TextEdit.AlignLeft
                visible: controller.view !== ResourceContentController.Markdown
                width: parent.width
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                font.family: controller.view === ResourceContentController.Monospace ? "monospace" : fontProbe.font.family
                text: controller.view !== ResourceContentController.Markdown ? controller.content : ""
                color: AppTheme.colors.onSurface
            }
        }
    }

    footer: DialogButtonBox {
        visible: !controller.loading && controller.hasContent
        Button {
            objectName: "copy_content"
            text: dialog.t("copyContent")
            onClicked: {
                if (controller.copyContent())
                    notice.show(dialog.t("contentCopied"), false, 2000);
            }
        }
        Button {
            objectName: "close"
            highlighted: true
            text: dialog.t("close")
            onClicked: dialog.close()
        }
    }

    // The body font, for text shown in it or in monospace.
    Text { id: fontProbe; visible: false; textFormat: Text.PlainText }

    SnackBar {
        id: notice
        parent: dialog.contentItem
        anchors.bottom: parent ? parent.bottom : undefined
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    }
}
