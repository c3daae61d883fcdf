pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Zarn.Ui
import Zarn.Diagnostics

// The backend diagnostics page ("/debug/backend"): the log on top (two thirds), the test buttons
// below (one third, scrolling). While a run is going every button is off; the delete action clears
// the log at any time.
RoutePage {
    id: screen

    objectName: "backendDiagnosticsScreen"
    // Every button is off while a run is going.
    readonly property bool idle: !controller.busy

    component Heading: Text {
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        color: AppTheme.colors.onSurface
        font.pixelSize: 15
        font.weight: Font.DemiBold
        topPadding: 4
    }
    component TestButton: SecondaryButton {
        implicitHeight: 44
    }

    BackendDiagnosticsController {
        id: controller
        // A line the page wrote itself: follow it to the end once it is laid out.
        onLineWritten: followTimer.restart()
    }

    ModernAppBar {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "Backend Services Test"
        leading: backButton
        actions: [
            IconButton {
                objectName: "clearLogs"
                iconName: "delete"
                ToolTip.text: "Clear logs"
                onClicked: controller.clearLogs()
            }
        ]
    }
    IconButton {
        id: backButton
        objectName: "back"
        iconName: "arrow_back"
        ToolTip.text: "Back"
        onClicked: {
            if (!RouterProvider.pop())
                RouterProvider.go("/");
        }
    }

    ProgressBar {
        id: progress
        objectName: "busy"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: appBar.bottom
        visible: controller.busy
        indeterminate: true
    }

    Item {
        id: body
        anchors.top: progress.visible ? progress.bottom : appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Rectangle {
            id: logPanel
            objectName: "logPanel"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 8
            height: body.height * 2 / 3 - 16
            radius: 8
            color: "#1E1E1E"

            ListView {
                id: logList
                objectName: "logList"
                anchors.fill: parent
                anchors.margins: 8
                clip: true
                model: controller.logs
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                Timer {
                    id: followTimer
                    interval: 0
                    onTriggered: logList.scrollToEnd()
                }
                function scrollToEnd(): void {
                    const end = Math.max(0, contentHeight - height + originY);
                    if (contentY === end)
                        return;
                    scrollAnimation.to = end;
                    scrollAnimation.restart();
                }
                NumberAnimation {
                    id: scrollAnimation
                    target: logList
                    property: "contentY"
                    duration: 300
                    easing.type: Easing.OutQuad
                }

                delegate: TextEdit {
                    required property string line
                    objectName: "logLine"
                    width: logList.width
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    // A line starts with a symbol ("📊 ") the monospace family lacks.
                    font: TextFonts.monospace(12)
                    color: "#E0E0E0"
                    selectionColor: "#3B82F6"
                    text: line
                }
            }
        }

        Rectangle {
            id: divider
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: logPanel.bottom
            anchors.topMargin: 8
            height: 1
            color: AppTheme.alpha(AppTheme.colors.outlineVariant, 0.8)
        }

        Flickable {
            id: controls
            objectName: "controls"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: divider.bottom
            anchors.bottom: parent.bottom
            clip: true
            contentWidth: width
            contentHeight: controlColumn.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: controlColumn
                x: 16
                y: 16
                width: controls.width - 32
                spacing: 12

                Rectangle {
                    objectName: "quickActions"
                    width: parent.width
                    height: quickColumn.implicitHeight + 32
                    radius: 12
                    color: AppTheme.alpha(AppTheme.colors.primaryContainer, 0.6)
                    border.color: AppTheme.alpha(AppTheme.colors.primary, 0.3)

                    Column {
                        id: quickColumn
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 12
                        Text {
                            textFormat: Text.PlainText
                            text: "🚀 Quick Actions"
                            color: AppTheme.colors.onPrimaryContainer
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                        PrimaryButton {
                            objectName: "runAllTests"
                            label: "Run All Tests"
                            icon: "play_arrow"
                            buttonWidth: quickColumn.width
                            actionEnabled: screen.idle
                            onActivated: controller.testAllServices()
                        }
                    }
                }

                Heading { text: "Organization Service" }
                Flow {
                    width: parent.width
                    spacing: 8
                    TestButton { objectName: "getOrgInfo"; actionEnabled: screen.idle; label: "Get Org Info"; onActivated: controller.testGetOrg() }
                }
                Heading { text: "Employees Service" }
                Flow {
                    width: parent.width
                    spacing: 8
                    TestButton { objectName: "getEmployees"; actionEnabled: screen.idle; label: "Get Employees"; onActivated: controller.testGetEmployees() }
                    TestButton { objectName: "getDepartments"; actionEnabled: screen.idle; label: "Get Departments"; onActivated: controller.testGetDepartments() }
                    TestButton { objectName: "getTeams"; actionEnabled: screen.idle; label: "Get Teams"; onActivated: controller.testGetTeams() }
                }
                Heading { text: "Projects Service (v2)" }
                Flow {
                    width: parent.width
                    spacing: 8
                    TestButton { objectName: "getCategories"; actionEnabled: screen.idle; label: "Get Categories"; onActivated: controller.testGetProjectCategories() }
                    TestButton { objectName: "getTypes"; actionEnabled: screen.idle; label: "Get Types"; onActivated: controller.testGetProjectTypes() }
                    TestButton { objectName: "getProjects"; actionEnabled: screen.idle; label: "Get Projects"; onActivated: controller.testGetProjects() }
                }
                Heading { text: "Tasks Service (v2)" }
                Flow {
                    width: parent.width
                    spacing: 8
                    TestButton { objectName: "getTasks"; actionEnabled: screen.idle; label: "Get Tasks"; onActivated: controller.testGetTasks() }
                }
                Heading { text: "Auto Update" }
                Flow {
                    width: parent.width
                    spacing: 8
                    TestButton { objectName: "checkUpdateFeed"; actionEnabled: screen.idle; label: "Check Update Feed"; onActivated: controller.testCheckUpdateFeed() }
                }
            }
        }
    }
}
