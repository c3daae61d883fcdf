pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Addons

// The security monitor ("/addons/wazuh"): the add-on's recent alerts and its agents, as they were
// when the page opened or was last refreshed.
RoutePage {
    id: screen

    objectName: "wazuhMonitorScreen"

    WazuhMonitor { id: monitor }

    ModernAppBar {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "Wazuh Security Monitor"
        leading: backButton
        actions: monitor.available ? [refreshButton] : []
    }
    IconButton {
        id: backButton
        objectName: "back"
        iconName: "arrow_back"
        ToolTip.text: "Back"
        onClicked: RouterProvider.go("/addons")
    }
    IconButton {
        id: refreshButton
        objectName: "refresh"
        visible: monitor.available
        iconName: "refresh"
        ToolTip.text: "Refresh"
        onClicked: monitor.refresh()
    }

    // Without the add-on.
    ColumnLayout {
        objectName: "notEnabled"
        visible: !monitor.available
        anchors.centerIn: parent
        spacing: 12
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "shield"
            size: 80
            color: AppTheme.alpha(AppTheme.colors.onSurface, 0.3)
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: "Wazuh addon not enabled"
            color: AppTheme.colors.onSurface
            font.pixelSize: AppTheme.text.titleLarge.pixelSize
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: "Enable the addon in Settings → Addons"
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: 14
        }
        IconTextButton {
            objectName: "goToAddons"
            Layout.alignment: Qt.AlignHCenter
            text: "Go to Addons"
            iconName: "settings"
            onClicked: RouterProvider.go("/addons")
        }
    }

    ColumnLayout {
        visible: monitor.available
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 0

        AppTabBar {
            id: tabs
            objectName: "tabs"
            Layout.fillWidth: true
            TabButton {
                objectName: "alertsTab"
                contentItem: TabLabel { iconName: "warning"; label: "Alerts"; selected: tabs.currentIndex === 0 }
            }
            TabButton {
                objectName: "agentsTab"
                contentItem: TabLabel { iconName: "devices"; label: "Agents"; selected: tabs.currentIndex === 1 }
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex

            // Alerts.
            Item {
                ColumnLayout {
                    objectName: "alertsEmpty"
                    visible: monitor.alerts.count === 0
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 32, 560)
                    spacing: 8
                    Icon {
                        Layout.alignment: Qt.AlignHCenter
                        name: monitor.alertsStatus === "failed" ? "cloud_off" : monitor.alertsStatus === "secure" ? "check_circle" : "hourglass_empty"
                        size: 64
                        color: monitor.alertsStatus === "failed" ? AppTheme.colors.error
                             : monitor.alertsStatus === "secure" ? "#4CAF50" : AppTheme.colors.onSurfaceVariant
                    }
                    Text {
                        objectName: "alertsEmptyTitle"
                        Layout.alignment: Qt.AlignHCenter
                        textFormat: Text.PlainText
                        text: monitor.alertsStatus === "failed" ? "Alerts could not be fetched" : "No recent alerts"
                        color: AppTheme.colors.onSurface
                        font.pixelSize: AppTheme.text.titleMedium.pixelSize
                        font.weight: Font.Medium
                    }
                    Text {
                        objectName: "alertsEmptyDetail"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        text: monitor.alertsStatus === "failed" ? monitor.alertsFailureText
                            : monitor.alertsStatus === "secure" ? "All systems secure" : "No alerts have been fetched yet"
                        color: AppTheme.colors.onSurfaceVariant
                        font.pixelSize: 14
                    }
                }
                ColumnLayout {
                    anchors.fill: parent
                    visible: monitor.alerts.count > 0
                    spacing: 0
                    // The list is an older one: the latest fetch failed.
                    Rectangle {
                        objectName: "staleAlerts"
                        visible: monitor.alertsStatus === "failed"
                        Layout.fillWidth: true
                        Layout.margins: 16
                        Layout.bottomMargin: 0
                        implicitHeight: staleText.implicitHeight + 16
                        radius: 8
                        color: AppTheme.colors.errorContainer
                        Text {
                            id: staleText
                            horizontalAlignment: Text.AlignLeft
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.margins: 12
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            text: "Alerts could not be fetched: " + monitor.alertsFailureText
                            color: AppTheme.colors.onErrorContainer
                            font.pixelSize: 13
                        }
                    }
                    ListView {
                        id: alertList
                        objectName: "alertList"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        spacing: 8
                        topMargin: 16
                        bottomMargin: 16
                        model: monitor.alerts
                        ScrollBar.vertical: ScrollBar {}
                        onDragEnded: if (contentY < -64) monitor.refresh()
                        delegate: AlertCard { width: alertList.width - 32; x: 16 }
                    }
                }
            }

            // Agents.
            Item {
                ColumnLayout {
                    objectName: "agentsEmpty"
                    visible: monitor.agents.count === 0
                    anchors.centerIn: parent
                    spacing: 8
                    Icon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "devices"
                        size: 64
                        color: AppTheme.colors.onSurfaceVariant
                    }
                    Text {
                        objectName: "agentsEmptyTitle"
                        Layout.alignment: Qt.AlignHCenter
                        textFormat: Text.PlainText
                        text: "No agents found"
                        color: AppTheme.colors.onSurface
                        font.pixelSize: AppTheme.text.titleMedium.pixelSize
                    }
                }
                ListView {
                    id: agentList
                    objectName: "agentList"
                    anchors.fill: parent
                    visible: monitor.agents.count > 0
                    clip: true
                    spacing: 8
                    topMargin: 16
                    bottomMargin: 16
                    model: monitor.agents
                    ScrollBar.vertical: ScrollBar {}
                    onDragEnded: if (contentY < -64) monitor.refresh()
                    delegate: AgentCard { width: agentList.width - 32; x: 16 }
                }
            }
        }
    }
}
