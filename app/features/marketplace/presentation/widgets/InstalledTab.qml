pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Marketplace

// The shipped servers and the installed packages, in the registry's order; packages can be
// uninstalled (after a confirmation).
Item {
    id: tab

    // Where the confirmation dialog opens.
    property Item dialogParent: null

    Component.onCompleted: MarketplaceProvider.watchInstalled()

    function confirmUninstall(serverId: string, name: string): void {
        ConfirmationDialog.show(tab.dialogParent ? tab.dialogParent : tab, "Uninstall Server",
                                "Are you sure you want to uninstall " + name + "?", "Uninstall", true, "Cancel")
            .then(function(confirmed) {
                if (confirmed === true)
                    MarketplaceProvider.controller.startUninstall(serverId);
            });
    }

    Spinner {
        objectName: "installedLoading"
        visible: MarketplaceProvider.installedStatus === MarketplaceProvider.Loading && MarketplaceProvider.installedCount === 0
        anchors.centerIn: parent
        size: 36
        color: AppTheme.colors.primary
    }
    Text {
        objectName: "installedError"
        horizontalAlignment: Text.AlignLeft
        visible: MarketplaceProvider.installedStatus === MarketplaceProvider.Error
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 32)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: "Error: " + MarketplaceProvider.installedError
        color: AppTheme.colors.error
    }
    Text {
        objectName: "noInstalled"
        visible: MarketplaceProvider.installedStatus === MarketplaceProvider.Data && MarketplaceProvider.installedCount === 0
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: "No installed servers"
        color: AppTheme.colors.onSurfaceVariant
    }

    ListView {
        id: servers
        objectName: "installedList"
        visible: MarketplaceProvider.installedStatus !== MarketplaceProvider.Error && MarketplaceProvider.installedCount > 0
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8
        clip: true
        model: MarketplaceProvider.installedServers
        delegate: Rectangle {
            id: row
            required property string serverId
            required property string name
            required property string description
            required property bool isBundled
            required property bool needsConfiguration

            objectName: "installed_" + serverId
            width: servers.width
            height: content.implicitHeight + 24
            radius: 12
            color: AppTheme.colors.surfaceContainerLow
            border.color: AppTheme.colors.outlineVariant

            RowLayout {
                id: content
                anchors.fill: parent
                anchors.margins: 12
                spacing: 12

                Rectangle {
                    objectName: row.isBundled ? "bundledBadge" : "packageBadge"
                    implicitWidth: 40
                    implicitHeight: 40
                    radius: 20
                    color: row.isBundled ? AppTheme.colors.primaryContainer : AppTheme.colors.tertiaryContainer
                    Icon {
                        anchors.centerIn: parent
                        name: row.isBundled ? "inventory_2" : "extension"
                        size: 22
                        color: row.isBundled ? AppTheme.colors.onPrimaryContainer : AppTheme.colors.onTertiaryContainer
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "serverName"
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: row.name
                        font.bold: true
                        elide: Text.ElideRight
                        color: AppTheme.colors.onSurface
                    }
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: row.description
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: AppTheme.colors.onSurfaceVariant
                    }
                }
                IconButton {
                    objectName: "configure"
                    visible: row.needsConfiguration
                    iconName: "settings"
                    iconColor: "#ef6c00"
                    ToolTip.text: "Configure"
                }
                IconButton {
                    objectName: "uninstall"
                    visible: !row.isBundled
                    iconName: "delete"
                    iconColor: AppTheme.colors.error
                    ToolTip.text: "Uninstall"
                    onClicked: tab.confirmUninstall(row.serverId, row.name)
                }
            }
        }
    }
}
