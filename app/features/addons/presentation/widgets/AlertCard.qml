import QtQuick
import QtQuick.Layouts
import Zarn.Ui

// One alert: level class badge, "Level N", time since; description; agent and MITRE id.
Rectangle {
    id: card

    required property string levelLabel
    required property color levelColor
    required property int level
    required property string timeAgo
    required property string description
    required property string agentName
    required property string mitreId

    objectName: "alertCard"
    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: AppTheme.colors.surface
    border.width: 1
    border.color: AppTheme.colors.outlineVariant

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Rectangle {
                objectName: "levelBadge"
                radius: 6
                color: Qt.rgba(card.levelColor.r, card.levelColor.g, card.levelColor.b, 0.2)
                border.width: 1
                border.color: card.levelColor
                implicitWidth: badgeText.implicitWidth + 14
                implicitHeight: badgeText.implicitHeight + 6
                Text {
                    id: badgeText
                    objectName: "levelClass"
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: card.levelLabel
                    color: card.levelColor
                    font.pixelSize: 12
                    font.weight: Font.Bold
                }
            }
            Text {
                objectName: "level"
                textFormat: Text.PlainText
                text: "Level " + card.level
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 13
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "timeAgo"
                textFormat: Text.PlainText
                text: card.timeAgo
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 12
            }
        }
        Text {
            objectName: "description"
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: card.description
            wrapMode: Text.Wrap
            color: AppTheme.colors.onSurface
            font.pixelSize: 14
            font.weight: Font.Bold
        }
        RowLayout {
            spacing: 6
            Icon { name: "computer"; size: 16; color: AppTheme.colors.onSurfaceVariant }
            Text {
                objectName: "agentName"
                textFormat: Text.PlainText
                text: card.agentName
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 13
            }
            Item { implicitWidth: 12; visible: card.mitreId.length > 0 }
            Icon { visible: card.mitreId.length > 0; name: "shield"; size: 16; color: AppTheme.colors.onSurfaceVariant }
            Text {
                objectName: "mitre"
                visible: card.mitreId.length > 0
                textFormat: Text.PlainText
                text: "MITRE: " + card.mitreId
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 13
            }
        }
    }
}
