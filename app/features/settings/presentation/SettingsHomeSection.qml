import QtQuick
import QtQuick.Layouts
import Zarn.Ui

// A section of the settings home: its heading in bold primary colour, its entries, a divider.
ColumnLayout {
    id: section

    property string title
    default property alias entries: entryColumn.data

    Layout.fillWidth: true
    spacing: 0

    Text {
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        objectName: "sectionHeading"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 16
        Layout.bottomMargin: 4
        visible: text.length > 0
        text: section.title
        color: AppTheme.colors.primary
        font.pixelSize: AppTheme.text.titleSmall.pixelSize
        font.weight: Font.Bold
    }
    ColumnLayout {
        id: entryColumn
        Layout.fillWidth: true
        spacing: 0
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 8
        implicitHeight: 1
        color: AppTheme.colors.outlineVariant
    }
}
