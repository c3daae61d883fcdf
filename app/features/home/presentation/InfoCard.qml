import QtQuick
import QtQuick.Layouts
import Zarn.Ui

// A health tile: icon, label and an optional control on top, the value large below.
GlassContainer {
    id: card

    property string label
    property string value
    property string iconName
    property color accent: AppTheme.colors.primary
    property Item trailing: null

    implicitHeight: 150
    height: implicitHeight
    radius: 16
    fillOpacity: AppTheme.dark ? 0.12 : 0.55

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Rectangle {
                implicitWidth: 36
                implicitHeight: 36
                radius: 10
                color: AppTheme.alpha(card.accent, 0.15)
                Icon {
                    anchors.centerIn: parent
                    name: card.iconName
                    size: 20
                    color: card.accent
                }
            }
            Text {
                objectName: "infoLabel"
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.label
                elide: Text.ElideRight
                maximumLineCount: 1
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 13
                font.weight: Font.Bold
                font.letterSpacing: 1
            }
            Item {
                id: trailingSlot
                implicitWidth: card.trailing ? card.trailing.implicitWidth : 0
                implicitHeight: card.trailing ? card.trailing.implicitHeight : 0
                data: card.trailing ? [card.trailing] : []
            }
        }
        Item { Layout.fillHeight: true }
        Text {
            objectName: "infoValue"
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: card.value
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            maximumLineCount: 2
            color: AppTheme.colors.onSurface
            font.pixelSize: 22
            font.weight: Font.Bold
        }
    }
}
