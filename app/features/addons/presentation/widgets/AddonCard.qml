import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Addons

// One add-on: name, "<id> • v<version>", the state chip and the controls of its state.
Rectangle {
    id: card

    required property string addonId
    required property string name
    required property string subtitle
    required property string stateLabel
    required property color stateColor
    required property bool showOpenMonitor
    required property bool showConfigure
    required property bool showInstall
    required property bool showEnable
    required property bool showDisable
    required property bool showUninstall

    objectName: "addon_card_" + addonId
    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: AppTheme.colors.surface
    border.width: 1
    border.color: AppTheme.colors.outlineVariant

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 12
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "name"
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.name
                color: AppTheme.colors.onSurface
                font.pixelSize: AppTheme.text.titleMedium.pixelSize
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Text {
                objectName: "subtitle"
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.subtitle
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
        Rectangle {
            objectName: "stateChip"
            radius: 12
            color: Qt.rgba(card.stateColor.r, card.stateColor.g, card.stateColor.b, 0.15)
            implicitWidth: chipText.implicitWidth + 20
            implicitHeight: chipText.implicitHeight + 8
            Text {
                id: chipText
                objectName: "stateLabel"
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: card.stateLabel
                color: card.stateColor
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
        IconButton {
            objectName: "openMonitor"
            visible: card.showOpenMonitor
            iconName: "shield"
            ToolTip.text: "Open Monitor"
            onClicked: RouterProvider.go("/addons/wazuh")
        }
        IconButton {
            objectName: "configure"
            visible: card.showConfigure
            iconName: "settings"
            ToolTip.text: "Configure"
            onClicked: RouterProvider.go("/settings/addons/config/" + card.addonId)
        }
        Button {
            objectName: "install"
            visible: card.showInstall
            text: "Install"
            flat: true
            onClicked: AddonsProvider.requestInstall(card.addonId)
        }
        Button {
            objectName: "enable"
            visible: card.showEnable
            text: "Enable"
            flat: true
            onClicked: AddonsProvider.requestEnable(card.addonId)
        }
        Button {
            objectName: "disable"
            visible: card.showDisable
            text: "Disable"
            flat: true
            onClicked: AddonsProvider.requestDisable(card.addonId)
        }
        IconButton {
            objectName: "uninstall"
            visible: card.showUninstall
            iconName: "delete"
            ToolTip.text: "Uninstall"
            onClicked: AddonsProvider.requestUninstall(card.addonId)
        }
    }
}
