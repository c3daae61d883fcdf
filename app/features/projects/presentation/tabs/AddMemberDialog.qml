pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Team
import Zarn.Projects

// "Add Team Member": an employee and a project role. "Add" (only with an employee chosen) hands both
// to the detail and closes at once; the detail reports a failure itself. Closing forgets the choice.
Dialog {
    id: dialog

    property ProjectDetailHolder detail
    property string employeeId
    property string role: team.defaultRole

    objectName: "addMemberDialog"
    title: "Add Team Member"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(440, (Overlay.overlay ? Overlay.overlay.width : 480) - 48)
    onAboutToShow: {
        dialog.employeeId = "";
        dialog.role = team.defaultRole;
        roleBox.currentIndex = team.defaultRoleIndex;
    }

    ProjectTeamView {
        id: team
    }

    // A fresh selector each time the dialog opens, so it starts at "None".
    ColumnLayout {
        objectName: "addMemberContent"
        anchors.fill: parent
        spacing: 16
        BoundLoader {
            id: selectorLoader
            Layout.fillWidth: true
            active: dialog.visible
            sourceComponent: EmployeeSelector {
                objectName: "memberEmployee"
                label: "Select Employee"
                onChanged: (employeeId) => dialog.employeeId = employeeId
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                textFormat: Text.PlainText
                text: "Role"
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 12
            }
            PlainComboBox {
                id: roleBox
                objectName: "memberRoleBox"
                Layout.fillWidth: true
                model: team.roles
                onActivated: (index) => dialog.role = team.roles[index]
            }
        }
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + 24
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Button {
                objectName: "memberCancel"
                text: "Cancel"
                flat: true
                onClicked: dialog.reject()
            }
            Button {
                objectName: "memberAdd"
                text: "Add"
                flat: true
                enabled: dialog.employeeId !== ""
                onClicked: dialog.accept()
            }
        }
    }

    onAccepted: {
        if (dialog.employeeId !== "" && dialog.detail)
            dialog.detail.addMember(dialog.employeeId, dialog.role);
    }
}
