import QtQuick
import QtQuick.Layouts
import Zarn.Ui

// A tappable row: icon, title, subtitle (one or more lines) and a chevron.
Rectangle {
    id: row

    property string iconName
    property string title
    property string subtitle
    signal activated()

    Layout.fillWidth: true
    implicitHeight: Math.max(60, texts.implicitHeight + 20)
    radius: 8
    color: tap.pressed ? AppTheme.alpha(AppTheme.colors.primary, 0.12)
                       : hover.hovered ? AppTheme.alpha(AppTheme.colors.primary, 0.06) : "transparent"
    opacity: enabled ? 1 : 0.5

    Icon {
        id: leadingIcon
        name: row.iconName
        color: AppTheme.colors.onSurfaceVariant
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
    }
    ColumnLayout {
        id: texts
        anchors.left: leadingIcon.right
        anchors.leftMargin: 16
        anchors.right: chevron.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: row.title
            color: AppTheme.colors.onSurface
            font.pixelSize: 16
            wrapMode: Text.Wrap
        }
        Text {
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: text.length > 0
            text: row.subtitle
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }
    Icon {
        id: chevron
        name: "chevron_right"
        color: AppTheme.colors.onSurfaceVariant
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
    }
    HoverHandler { id: hover }
    TapHandler {
        id: tap
        onTapped: row.activated()
    }
}
