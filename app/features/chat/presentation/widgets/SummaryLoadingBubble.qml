pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Chat

// The placeholder at the end of the conversation while a summary is generated: a pulsing avatar,
// "Generating Summary..." and three shimmering skeleton lines.
Item {
    id: loading

    property real maximumWidth: (Window.window ? Window.window.width : width) * 0.85
    // Driven by the animations below (a value source leaves no room for an initial value).
    property real shimmer
    property real pulse
    property real fade

    implicitHeight: row.implicitHeight + 10
    opacity: fade

    NumberAnimation on shimmer { from: -1; to: 2; duration: 1500; loops: Animation.Infinite; easing.type: Easing.InOutQuad; running: loading.visible }
    SequentialAnimation on pulse {
        loops: Animation.Infinite
        running: loading.visible
        NumberAnimation { from: 0.8; to: 1.2; duration: 800; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 1.2; to: 0.8; duration: 800; easing.type: Easing.InOutQuad }
    }
    NumberAnimation on fade { from: 0; to: 1; duration: 400; easing.type: Easing.OutQuad }

    // The band's left edge for a line of width w lagging `lag` behind the first.
    function bandX(w: real, lag: real): real {
        const t = Math.max(-1, Math.min(2, shimmer - lag));
        return Math.max(-w, Math.min(2 * w, t * w - 0.5 * w));
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.leftMargin: 16
        y: 5
        spacing: 10

        Rectangle {
            Layout.alignment: Qt.AlignTop
            width: 34; height: 34; radius: 17
            scale: loading.pulse
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: AppTheme.colors.primary }
                GradientStop { position: 1; color: AppTheme.colors.secondary }
            }
            Icon { anchors.centerIn: parent; name: "auto_awesome"; size: 18; color: "white" }
        }

        Rectangle {
            id: card
            objectName: "loadingCard"
            radius: 16
            color: AppTheme.alpha(AppTheme.colors.surfaceVariant, AppTheme.dark ? 0.55 : 0.7)
            border.width: 1
            border.color: AppTheme.alpha(AppTheme.colors.primary, 0.15)
            implicitWidth: Math.min(loading.maximumWidth - 60, 280 + 32)
            implicitHeight: cardColumn.implicitHeight + 28

            ColumnLayout {
                id: cardColumn
                x: 16; y: 14
                width: card.width - 32
                spacing: 10

                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    Icon { name: "summarize"; size: 18; color: AppTheme.colors.primary; scale: loading.pulse }
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        text: "Generating Summary..."
                        color: AppTheme.colors.primary
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        Layout.fillWidth: true
                    }
                    Spinner { size: 14; strokeWidth: 2; color: AppTheme.colors.primary }
                }

                Repeater {
                    model: [{ w: -1, lag: 0 }, { w: 180, lag: 0.2 }, { w: 120, lag: 0.4 }]
                    Rectangle {
                        required property var modelData
                        required property int index
                        objectName: "skeleton" + index
                        readonly property real lineWidth: modelData.w < 0 ? cardColumn.width : modelData.w
                        width: lineWidth
                        height: 12
                        radius: 6
                        clip: true
                        color: AppTheme.alpha(AppTheme.colors.onSurface, 0.08)
                        Rectangle {
                            objectName: "band"
                            x: loading.bandX(parent.lineWidth, parent.modelData.lag)
                            width: parent.lineWidth
                            height: parent.height
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: "transparent" }
                                GradientStop { position: 0.5; color: AppTheme.alpha(AppTheme.colors.onSurface, 0.10) }
                                GradientStop { position: 1; color: "transparent" }
                            }
                        }
                    }
                }
            }
        }
    }
}
