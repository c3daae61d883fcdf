import QtQuick
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Projects

// One project as a frosted card: title, status badge, description, the team and progress row.
// A click anywhere opens the project.
GlassContainer {
    id: card

    property projectCardRow project

    signal opened(string projectId)

    objectName: "projectCard_" + project.id
    padding: 16
    radius: 16
    fillOpacity: AppTheme.dark ? 0.12 : 0.55

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: card.padding
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                implicitWidth: 40
                implicitHeight: 40
                radius: 10
                color: AppTheme.alpha(AppTheme.colors.primary, 0.12)
                Icon {
                    anchors.centerIn: parent
                    name: "folder"
                    size: 22
                    color: AppTheme.colors.primary
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "cardTitle"
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: card.project.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: AppTheme.colors.onSurface
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Updated recently"
                    color: AppTheme.colors.onSurfaceVariant
                    font.pixelSize: 12
                }
            }
            ProjectStatusBadge {
                text: card.project.badge
                status: card.project.status
            }
        }

        Text {
            objectName: "cardDescription"
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: card.project.hasDescription ? card.project.description : "No description provided"
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: 13
        }

        Item {
            Layout.fillHeight: true
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item {
                implicitWidth: 28 + 2 * 20
                implicitHeight: 28
                Repeater {
                    model: 3
                    Rectangle {
                        required property int index
                        x: index * 20
                        width: 28
                        height: 28
                        radius: 14
                        color: AppTheme.colors.primaryContainer
                        border.color: AppTheme.colors.surface
                        border.width: 2
                        Text {
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: "U" + parent.index
                            color: AppTheme.colors.onPrimaryContainer
                            font.pixelSize: 10
                            font.bold: true
                        }
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
            Rectangle {
                implicitWidth: 64
                implicitHeight: 6
                radius: 3
                color: AppTheme.colors.surfaceContainerHighest
                Rectangle {
                    width: parent.width * 0.7
                    height: parent.height
                    radius: 3
                    color: AppTheme.colors.primary
                }
            }
            Text {
                textFormat: Text.PlainText
                text: "70%"
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 12
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.opened(card.project.id)
    }
}
