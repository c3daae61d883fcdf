import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Chat

// One section of an expanded tool card: a header and a box of selectable text, with a copy button
// (arguments, result) or a warning icon (error).
ColumnLayout {
    id: section

    property string title
    property string iconName
    property string text
    property bool monospace: false
    property bool isError: false
    property string copyTooltip
    signal copyRequested()

    Layout.fillWidth: true
    spacing: 6

    RowLayout {
        spacing: 6
        Icon { name: section.iconName; size: 16; color: section.isError ? AppTheme.colors.error : AppTheme.colors.onSurfaceVariant }
        Text {
            textFormat: Text.PlainText
            text: section.title
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: section.isError ? AppTheme.colors.error : AppTheme.colors.onSurfaceVariant
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: Math.max(boxText.implicitHeight, 28) + 16
        radius: 8
        color: section.isError ? AppTheme.alpha(AppTheme.colors.error, 0.08) : AppTheme.alpha(AppTheme.colors.onSurface, 0.05)
        border.width: 1
        border.color: section.isError ? AppTheme.alpha(AppTheme.colors.error, 0.3) : AppTheme.alpha(AppTheme.colors.outline, 0.2)

        Icon {
            id: warning
            visible: section.isError
            x: 10; y: 10
            name: "warning_amber"
            size: 16
            color: AppTheme.colors.error
        }
        TextEdit {
            id: boxText
            objectName: "sectionText"
            horizontalAlignment: TextEdit.AlignLeft
            x: section.isError ? 32 : 10
            y: 8
            width: parent.width - x - (copyButton.visible ? 40 : 10)
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            text: section.text
            font.pixelSize: 13
            color: section.isError ? AppTheme.colors.error : AppTheme.colors.onSurface
            selectionColor: AppTheme.alpha(AppTheme.colors.primary, 0.35)
        }
        // Monospace for code; otherwise the application's font.
        Binding {
            target: boxText
            property: "font.family"
            value: "monospace"
            when: section.monospace
        }
        BubbleActionButton {
            id: copyButton
            objectName: "sectionCopy"
            visible: !section.isError
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 4
            iconName: "content_copy"
            tooltip: section.copyTooltip
            onClicked: section.copyRequested()
        }
    }
}
