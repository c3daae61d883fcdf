pragma ComponentBehavior: Bound
import QtQuick
import Zarn.Ui

// The narrow shell's bottom bar: the four sections, all labels shown. The current item is the first
// whose route is the current route, else "Home"; each icon still follows exact equality. A tap on
// the current route does nothing.
Item {
    id: bar

    property string currentRoute
    signal navigate(string route)

    readonly property int currentIndex: NavigationItems.bottomIndex(currentRoute)
    // Large until the bar has its width (as in the usual window): its texts are then not laid out at
    // the small size first.
    readonly property string size: width > 600 || width <= 0 ? "large" : width > 480 ? "medium" : "small"
    readonly property real barHeight: size === "large" ? 70 : size === "medium" ? 65 : 60
    readonly property real iconSize: size === "large" ? 26 : size === "medium" ? 24 : 22
    readonly property real selectedLabelSize: size === "large" ? 13 : size === "medium" ? 12.5 : 12
    readonly property real labelSize: size === "large" ? 12.5 : size === "medium" ? 12 : 11.5

    implicitHeight: barHeight
    height: barHeight

    // A soft shadow upwards.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.top
        height: 8
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: AppTheme.alpha(AppTheme.colors.shadow, AppTheme.dark ? 0.3 : 0.08) }
        }
    }
    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.surface
    }
    Rectangle {
        objectName: "topLine"
        visible: bar.size === "large"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: AppTheme.alpha(AppTheme.colors.outlineVariant, 0.5)
    }

    Row {
        anchors.fill: parent
        Repeater {
            model: NavigationItems.items
            Item {
                id: entry
                required property var modelData
                required property int index
                readonly property bool current: index === bar.currentIndex
                readonly property bool exact: modelData.route === bar.currentRoute
                objectName: "bottomItem" + modelData.label
                width: bar.width / NavigationItems.items.length
                height: bar.height
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label

                Column {
                    anchors.centerIn: parent
                    spacing: 4
                    Item {
                        width: bar.iconSize
                        height: bar.iconSize
                        anchors.horizontalCenter: parent.horizontalCenter
                        // The selected and the outlined icon cross-fade over 200 ms.
                        Icon {
                            objectName: "outlinedIcon"
                            name: entry.modelData.icon
                            size: bar.iconSize
                            color: entry.current ? AppTheme.colors.primary : AppTheme.colors.onSurfaceVariant
                            opacity: entry.exact ? 0 : 1
                            Behavior on opacity { NumberAnimation { duration: 200 } }
                        }
                        Icon {
                            objectName: "selectedIcon"
                            name: entry.modelData.selectedIcon
                            size: bar.iconSize
                            color: entry.current ? AppTheme.colors.primary : AppTheme.colors.onSurfaceVariant
                            opacity: entry.exact ? 1 : 0
                            Behavior on opacity { NumberAnimation { duration: 200 } }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "label"
                        // Half sizes (12.5): drawn at the whole size below and scaled up.
                        readonly property real size: entry.current ? bar.selectedLabelSize : bar.labelSize
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: entry.modelData.label
                        color: entry.current ? AppTheme.colors.primary : AppTheme.colors.onSurfaceVariant
                        font.pixelSize: Math.floor(size)
                        scale: size / Math.floor(size)
                        font.weight: entry.current ? 600 : 500
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: if (!entry.exact) bar.navigate(entry.modelData.route)
                }
            }
        }
    }
}
