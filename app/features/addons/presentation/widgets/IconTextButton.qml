import QtQuick
import QtQuick.Controls
import Zarn.Ui

// A button with a Material icon before its label.
Button {
    id: button

    property string iconName

    contentItem: Row {
        spacing: 8
        Icon {
            name: button.iconName
            size: 18
            color: button.highlighted ? AppTheme.colors.onPrimary : AppTheme.colors.primary
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: button.text
            font: button.font
            color: button.highlighted ? AppTheme.colors.onPrimary : AppTheme.colors.primary
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
