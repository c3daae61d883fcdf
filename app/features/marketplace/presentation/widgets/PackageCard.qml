import QtQuick
import QtQuick.Layouts
import Zarn.Ui

// One catalogue package on the Browse grid; tapping it opens its details.
Rectangle {
    id: card

    property string name
    property string description
    property string version
    property string author
    property string iconUrl
    property bool isVerified
    property string downloadCount
    property string ratingText

    signal tapped()

    radius: 12
    color: hover.hovered ? AppTheme.colors.surfaceContainerHigh : AppTheme.colors.surfaceContainerLow
    border.color: AppTheme.colors.outlineVariant

    HoverHandler { id: hover }
    TapHandler { onTapped: card.tapped() }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            PackagePicture { source: card.iconUrl; size: 48 }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        objectName: "packageName"
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: implicitWidth > width
                        Layout.maximumWidth: implicitWidth
                        textFormat: Text.PlainText
                        text: card.name
                        font.bold: true
                        font.pixelSize: 16
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: AppTheme.colors.onSurface
                    }
                    Icon {
                        objectName: "verifiedBadge"
                        visible: card.isVerified
                        name: "verified"
                        size: 16
                        color: AppTheme.colors.primary
                    }
                    Item { Layout.fillWidth: true }
                }
                Text {
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: "by " + card.author
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: AppTheme.colors.onSurfaceVariant
                }
            }
        }

        Text {
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            Layout.fillHeight: true
            textFormat: Text.PlainText
            text: card.description
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font.pixelSize: 13
            color: AppTheme.colors.onSurface
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            Icon { name: "star"; size: 16; color: "#f9a825" }
            Text {
                objectName: "ratingText"
                textFormat: Text.PlainText
                text: card.ratingText
                font.pixelSize: 12
                color: AppTheme.colors.onSurfaceVariant
            }
            Item { implicitWidth: 8 }
            Icon { name: "download"; size: 16; color: AppTheme.colors.onSurfaceVariant }
            Text {
                textFormat: Text.PlainText
                text: card.downloadCount
                font.pixelSize: 12
                color: AppTheme.colors.onSurfaceVariant
            }
            Item { Layout.fillWidth: true }
            Text {
                textFormat: Text.PlainText
                text: "v" + card.version
                font.pixelSize: 12
                color: AppTheme.colors.onSurfaceVariant
            }
        }
    }
}
