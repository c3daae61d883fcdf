pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Projects

// The project's members, one row each, or an empty state. Adding a member is the screen's floating
// "Add Member" button (AddMemberDialog).
ColumnLayout {
    id: tab

    property ProjectDetailHolder detail

    signal refresh()
    signal notify(string text)

    objectName: "teamTab"
    spacing: 8

    ProjectTeamView {
        id: team
        detail: tab.detail
    }

    EmptyTabBlock {
        objectName: "teamEmpty"
        Layout.fillWidth: true
        visible: team.count === 0
        iconName: "groups"
        heading: "No team members yet"
        line: "Add owners, contributors, and reviewers to clarify responsibilities."
        onRefresh: tab.refresh()
    }

    Repeater {
        model: team.members
        Rectangle {
            id: row
            required property projectMemberRow modelData
            required property int index
            objectName: "member_" + index
            Layout.fillWidth: true
            implicitHeight: 72
            radius: 14
            color: AppTheme.colors.surfaceContainerLow
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                spacing: 14
                Rectangle {
                    implicitWidth: 40
                    implicitHeight: 40
                    radius: 20
                    color: AppTheme.colors.primaryContainer
                    Text {
                        objectName: "memberInitial"
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: row.modelData.initial
                        color: AppTheme.colors.onPrimaryContainer
                        font.pixelSize: 16
                        font.weight: Font.Bold
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "memberName"
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: row.modelData.name
                        color: AppTheme.colors.onSurface
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Text {
                        objectName: "memberRole"
                        textFormat: Text.PlainText
                        text: row.modelData.role
                        color: AppTheme.colors.onSurfaceVariant
                        font.pixelSize: 13
                    }
                    Row {
                        spacing: 4
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "event"
                            size: 14
                            color: AppTheme.colors.onSurfaceVariant
                        }
                        Text {
                            objectName: "memberJoined"
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: row.modelData.joined
                            color: AppTheme.colors.onSurfaceVariant
                            font.pixelSize: 12
                        }
                    }
                }
                IconButton {
                    objectName: "memberMore"
                    iconName: "more_vert"
                    toolTipAllowed: false
                    onClicked: tab.notify("Member actions coming soon")
                }
            }
        }
    }
}
