import QtQuick
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Home
import Zarn.Projects

// A project on the home strip: type badge, title, description, the update line.
GlassContainer {
    id: card

    property projectCardRow project

    signal tapped()

    objectName: "projectGlimpse_" + project.id
    width: 280
    radius: 16
    fillOpacity: AppTheme.dark ? 0.12 : 0.55

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Rectangle {
                implicitWidth: badge.implicitWidth + 16
                implicitHeight: badge.implicitHeight + 8
                radius: 6
                color: AppTheme.alpha(AppTheme.colors.primary, 0.12)
                Text {
                    id: badge
                    objectName: "glimpseBadge"
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: HomeFormat.projectTypeBadge(card.project.projectTypeName)
                    color: AppTheme.colors.primary
                    font.pixelSize: 11
                    font.weight: Font.Bold
                }
            }
            Item { Layout.fillWidth: true }
            Icon {
                name: "chevron_right"
                size: 20
                color: AppTheme.colors.onSurfaceVariant
            }
        }
        Text {
            objectName: "glimpseTitle"
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: card.project.title
            elide: Text.ElideRight
            maximumLineCount: 1
            color: AppTheme.colors.onSurface
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "glimpseDescription"
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: card.project.hasDescription ? card.project.description : "No description provided"
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            maximumLineCount: 2
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: 13
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            spacing: 6
            Icon {
                name: "calendar_today"
                size: 14
                color: AppTheme.colors.onSurfaceVariant
            }
            Text {
                textFormat: Text.PlainText
                text: "Updated 2h ago"
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 12
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.tapped()
    }
}
