pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Zarn.Ui
import Zarn.Team

// The team list ("/team"): every employee of the organization, loaded once per process.
RoutePage {
    id: screen


    ModernAppBar {
        id: appBar
        objectName: "appBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "Team"
    }

    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom

        Spinner {
            objectName: "loading"
            anchors.centerIn: parent
            visible: EmployeesProvider.loading
            size: 48
            strokeWidth: 4
            color: AppTheme.colors.primary
        }
        Text {
            textFormat: Text.PlainText
            objectName: "error"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 48)
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            visible: EmployeesProvider.hasError
            text: "Error: " + EmployeesProvider.errorMessage
            color: AppTheme.colors.onSurface
            font.pixelSize: 14
        }
        Text {
            textFormat: Text.PlainText
            objectName: "empty"
            anchors.centerIn: parent
            visible: !EmployeesProvider.loading && !EmployeesProvider.hasError && EmployeesProvider.count === 0
            text: "No employees found"
            color: AppTheme.colors.onSurface
            font.pixelSize: 14
        }
        ListView {
            id: list
            objectName: "employeeList"
            anchors.fill: parent
            visible: !EmployeesProvider.loading && !EmployeesProvider.hasError && EmployeesProvider.count > 0
            clip: true
            model: EmployeesProvider.employees
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                id: row
                required property int index
                required property string employeeId
                required property string fullName
                required property string initials
                required property string role
                required property bool hasRole
                required property url avatarSource
                required property bool enabled

                objectName: "employee_" + employeeId
                width: ListView.view.width
                height: 72

                EmployeeAvatar {
                    id: avatar
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    source: row.avatarSource
                    initials: row.initials
                }
                Column {
                    anchors.left: avatar.right
                    anchors.leftMargin: 16
                    anchors.right: status.left
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        objectName: "name"
                        width: parent.width
                        elide: Text.ElideRight
                        text: row.fullName
                        color: AppTheme.colors.onSurface
                        font.pixelSize: 16
                    }
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        objectName: "role"
                        width: parent.width
                        elide: Text.ElideRight
                        text: row.hasRole ? row.role : "No Role"
                        color: AppTheme.colors.onSurfaceVariant
                        font.pixelSize: 14
                    }
                }
                Icon {
                    id: status
                    objectName: row.enabled ? "enabledIcon" : "disabledIcon"
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    name: row.enabled ? "check_circle" : "cancel"
                    size: 20
                    color: row.enabled ? "#2E7D32" : "#9E9E9E"
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 1
                    visible: row.index < list.count - 1
                    color: AppTheme.colors.outlineVariant
                }
            }
        }
    }
}
