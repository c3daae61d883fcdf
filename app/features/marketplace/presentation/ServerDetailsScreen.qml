pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Chat
import Zarn.Marketplace

// One catalogue package: picture, name, badges, "Install Server", description and README.
Rectangle {
    id: page

    property string packageId

    signal backRequested()
    signal snackBarRequested(string text, bool isError, int durationMs)

    objectName: "serverDetailsScreen"
    color: AppTheme.colors.surface

    readonly property McpController controller: MarketplaceProvider.controller

    PackageDetailsHolder {
        id: details
        packageId: page.packageId
    }

    ModernAppBar {
        id: appBar
        z: 2
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "Server Details"
        leading: backButton
        backdrop: body
    }
    IconButton {
        id: backButton
        objectName: "detailsBack"
        iconName: "arrow_back"
        ToolTip.text: "Back"
        onClicked: page.backRequested()
    }

    Spinner {
        objectName: "detailsLoading"
        visible: details.status === PackageDetailsHolder.Loading
        anchors.centerIn: parent
        size: 36
        color: AppTheme.colors.primary
    }
    Text {
        objectName: "detailsError"
        visible: details.status === PackageDetailsHolder.Error
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 32)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        text: "Error: " + details.errorText
        color: AppTheme.colors.error
    }

    Flickable {
        id: body
        objectName: "detailsBody"
        visible: details.status === PackageDetailsHolder.Data
        anchors.fill: parent
        anchors.topMargin: appBar.height
        contentHeight: column.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: column
            x: (body.width - width) / 2
            y: 24
            width: Math.min(body.width - 48, 880)
            spacing: 16

            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                PackagePicture { source: details.iconUrl; size: 80 }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        objectName: "detailsName"
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: details.name
                        font.pixelSize: 26
                        font.bold: true
                        wrapMode: Text.Wrap
                        color: AppTheme.colors.onSurface
                    }
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: "by " + details.author
                        color: AppTheme.colors.onSurfaceVariant
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: [
                                { icon: "star", text: details.ratingText, name: "ratingBadge" },
                                { icon: "download", text: details.downloadCount, name: "downloadsBadge" },
                                { icon: "verified", text: "v" + details.version, name: "versionBadge" }
                            ]
                            delegate: Rectangle {
                                id: badge
                                required property var modelData
                                objectName: badge.modelData.name
                                width: badgeRow.implicitWidth + 20
                                height: 28
                                radius: 14
                                color: AppTheme.colors.secondaryContainer
                                Row {
                                    id: badgeRow
                                    anchors.centerIn: parent
                                    spacing: 4
                                    Icon { name: badge.modelData.icon; size: 16; color: AppTheme.colors.onSecondaryContainer }
                                    Text {
                                        textFormat: Text.PlainText
                                        text: badge.modelData.text
                                        font.pixelSize: 13
                                        color: AppTheme.colors.onSecondaryContainer
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Button {
                id: installButton
                objectName: "installServer"
                Layout.fillWidth: true
                highlighted: true
                enabled: !page.controller.isLoading
                text: page.controller.isLoading ? "Installing..." : "Install Server"
                contentItem: Item {
                    implicitHeight: 24
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        Spinner {
                            visible: page.controller.isLoading
                            size: 20
                            color: AppTheme.colors.onPrimary
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Icon {
                            visible: !page.controller.isLoading
                            name: "download"
                            size: 20
                            color: AppTheme.colors.onPrimary
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: installButton.text
                            color: AppTheme.colors.onPrimary
                            font.pixelSize: 15
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
                onClicked: details.startInstall()
            }

            Text {
                textFormat: Text.PlainText
                text: "Description"
                font.pixelSize: 20
                font.bold: true
                color: AppTheme.colors.onSurface
            }
            Text {
                objectName: "detailsDescription"
                horizontalAlignment: Text.AlignLeft
                font.pixelSize: 15
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: details.description
                wrapMode: Text.Wrap
                color: AppTheme.colors.onSurface
            }
            Text {
                textFormat: Text.PlainText
                text: "Documentation"
                font.pixelSize: 20
                font.bold: true
                color: AppTheme.colors.onSurface
            }
            CustomMarkdownWidget {
                objectName: "readme"
                Layout.fillWidth: true
                maximumWidth: column.width
                text: details.readme
                onSnackBarRequested: (text, isError, durationMs) => page.snackBarRequested(text, isError, durationMs)
            }
        }
    }
}
