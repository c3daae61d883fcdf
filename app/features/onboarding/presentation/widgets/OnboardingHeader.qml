pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Zarn.Ui

// The wizard's header: icon tile, title and subtitle; four dots joined by three lines; the steps'
// labels. Compact below 600 units of width.
Rectangle {
    id: header

    required property int currentStep
    required property bool compact

    readonly property var labels: [AppLocalizations.current.chooseLanguage, AppLocalizations.current.chooseTheme,
        AppLocalizations.current.zarnKeyStepLabel, AppLocalizations.current.aiProviderStepLabel]

    implicitHeight: column.implicitHeight + (compact ? 24 : 40)
    color: AppTheme.colors.surfaceContainerLow

    component GradientFill: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: AppTheme.colors.primary }
        GradientStop { position: 1; color: AppTheme.colors.secondary }
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: header.compact ? 16 : 32
        anchors.rightMargin: header.compact ? 16 : 32
        spacing: header.compact ? 12 : 20

        RowLayout {
            spacing: header.compact ? 10 : 16
            Rectangle {
                objectName: "headerIconTile"
                implicitWidth: header.compact ? 40 : 52
                implicitHeight: implicitWidth
                radius: 12
                gradient: GradientFill {}
                Icon {
                    anchors.centerIn: parent
                    name: "rocket_launch"
                    size: header.compact ? 22 : 28
                    color: "white"
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "headerTitle"
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: AppLocalizations.current.onboardingTitle
                    color: AppTheme.colors.onSurface
                    font.pixelSize: header.compact ? 18 : 22
                    font.weight: 700
                    elide: Text.ElideRight
                }
                Text {
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: AppLocalizations.current.onboardingSubtitle
                    color: AppTheme.colors.onSurfaceVariant
                    font.pixelSize: header.compact ? 12 : 14
                    elide: Text.ElideRight
                }
            }
        }

        // Dots and lines.
        Item {
            id: progress
            Layout.fillWidth: true
            implicitHeight: 28
            readonly property real dotSpan: 28

            Repeater {
                model: 3
                Rectangle {
                    id: line
                    required property int index
                    readonly property bool done: index < header.currentStep
                    readonly property real step: (progress.width - progress.dotSpan) / 3
                    readonly property real start: progress.dotSpan / 2 + index * step + 14
                    x: header.LayoutMirroring.enabled ? progress.width - start - width : start
                    width: step - 28
                    height: 2
                    y: (progress.height - height) / 2
                    radius: 1
                    color: AppTheme.colors.outlineVariant
                    Rectangle {
                        anchors.left: parent.left
                        anchors.top: parent.top
                        anchors.bottom: parent.bottom
                        width: line.done ? parent.width : 0
                        radius: 1
                        gradient: GradientFill {}
                        Behavior on width { NumberAnimation { duration: 300 } }
                    }
                }
            }
            Repeater {
                model: 4
                Rectangle {
                    id: dot
                    required property int index
                    readonly property bool done: index < header.currentStep
                    readonly property bool current: index === header.currentStep
                    objectName: "progressDot" + index
                    width: current ? 28 : 20
                    height: width
                    radius: width / 2
                    readonly property real start: progress.dotSpan / 2 + index * (progress.width - progress.dotSpan) / 3 - width / 2
                    x: header.LayoutMirroring.enabled ? progress.width - start - width : start
                    y: (progress.height - height) / 2
                    color: AppTheme.colors.surfaceContainerHighest
                    border.width: done || current ? 0 : 1
                    border.color: AppTheme.colors.outlineVariant
                    gradient: done || current ? fill : null
                    Behavior on width { NumberAnimation { duration: 300 } }

                    GradientFill { id: fill }
                    // A stronger shadow under the current dot.
                    Rectangle {
                        z: -1
                        anchors.centerIn: parent
                        width: parent.width + 8
                        height: width
                        radius: width / 2
                        color: AppTheme.alpha(AppTheme.colors.primary, 0.2)
                        visible: dot.current
                    }
                    Icon {
                        anchors.centerIn: parent
                        name: "check"
                        size: 14
                        color: "white"
                        visible: dot.done
                    }
                    Rectangle {
                        anchors.centerIn: parent
                        width: 8
                        height: 8
                        radius: 4
                        color: "white"
                        visible: dot.current
                    }
                }
            }
        }

        // Step labels: start, centre, centre, end.
        RowLayout {
            spacing: 4
            Repeater {
                model: 4
                Text {
                    required property int index
                    objectName: "stepLabel" + index
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    horizontalAlignment: index === 0 ? Text.AlignLeft : index === 3 ? Text.AlignRight : Text.AlignHCenter
                    text: header.labels[index]
                    color: index <= header.currentStep ? AppTheme.colors.primary : AppTheme.colors.onSurfaceVariant
                    font.pixelSize: header.compact ? 11 : 13
                    font.weight: index === header.currentStep ? 700 : 400
                    elide: Text.ElideRight
                }
            }
        }
    }
}
