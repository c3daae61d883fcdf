import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui

// An icon, a title, its description, the value label in bold at the end, and the slider under them.
// Every step while dragging emits `moved` with the new value; the shown value follows `value`.
Item {
    id: row

    property string iconName
    property string title
    property string description
    property string valueLabel
    property real from: 0
    property real to: 1
    property real value: 0
    signal moved(real value)

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 16
            Icon { name: row.iconName; color: AppTheme.colors.onSurfaceVariant }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: row.title
                    color: AppTheme.colors.onSurface
                    font.pixelSize: 16
                }
                Text {
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: row.description
                    color: AppTheme.colors.onSurfaceVariant
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "valueLabel"
                text: row.valueLabel
                color: AppTheme.colors.onSurface
                font.weight: Font.Bold
            }
        }
        Slider {
            id: slider
            objectName: "slider"
            Layout.fillWidth: true
            from: row.from
            to: row.to
            // Steps of 0.1: (maximum - minimum) × 10 divisions.
            stepSize: (row.to - row.from) / Math.round((row.to - row.from) * 10)
            snapMode: Slider.SnapAlways
            value: row.value
            onMoved: {
                const next = Math.round(slider.value * 10) / 10;
                slider.value = Qt.binding(() => row.value);
                row.moved(next);
            }
        }
    }
}
