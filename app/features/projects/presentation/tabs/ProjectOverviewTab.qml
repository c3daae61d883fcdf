pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Projects

// The project at a glance: the header card, six detail tiles, the description, two placeholder cards
// and three tips. It shows no task or member figures (the screen's header has those).
ColumnLayout {
    id: tab

    property ProjectDetailHolder detail

    // A message for the screen's snack bar.
    signal notify(string text)

    objectName: "overviewTab"
    spacing: 16

    ProjectOverviewView {
        id: overview
        detail: tab.detail
    }

    // The header card.
    Rectangle {
        id: hero
        Layout.fillWidth: true
        implicitHeight: heroColumn.implicitHeight + 40
        radius: 20
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: AppTheme.alpha(AppTheme.colors.primary, 0.14) }
            GradientStop { position: 1; color: AppTheme.alpha(AppTheme.colors.secondary, 0.10) }
        }
        border.width: 1
        border.color: AppTheme.alpha(AppTheme.colors.primary, 0.18)

        ColumnLayout {
            id: heroColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 20
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 14
                Rectangle {
                    implicitWidth: 56
                    implicitHeight: 56
                    radius: 28
                    color: AppTheme.colors.primaryContainer
                    Text {
                        objectName: "overviewInitial"
                        anchors.centerIn: parent
                        visible: !avatarImage.ready
                        textFormat: Text.PlainText
                        text: overview.initial
                        color: AppTheme.colors.onPrimaryContainer
                        font.pixelSize: 24
                        font.weight: Font.Bold
                    }
                    // Cut round by the item itself: a rounded Rectangle clips square.
                    CircleImage {
                        id: avatarImage
                        objectName: "overviewAvatarImage"
                        anchors.fill: parent
                        source: overview.avatarUrl
                        visible: ready
                    }
                }
                Text {
                    objectName: "overviewTitle"
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: overview.title
                    color: AppTheme.colors.onSurface
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Rectangle {
                    id: pill
                    readonly property color tone: overview.status === ProjectStatus.Archived ? AppTheme.colors.error
                                                  : overview.status === ProjectStatus.Active ? "#16A34A" : AppTheme.colors.outline
                    implicitWidth: pillRow.implicitWidth + 20
                    implicitHeight: pillRow.implicitHeight + 8
                    radius: height / 2
                    color: AppTheme.alpha(tone, 0.12)
                    Row {
                        id: pillRow
                        anchors.centerIn: parent
                        spacing: 6
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 8
                            height: 8
                            radius: 4
                            color: pill.tone
                        }
                        Text {
                            objectName: "overviewStatus"
                            textFormat: Text.PlainText
                            text: overview.statusWord
                            color: pill.tone
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }

            Flow {
                Layout.fillWidth: true
                spacing: 8
                visible: overview.chips.length > 0
                Repeater {
                    model: overview.chips
                    Rectangle {
                        id: chip
                        required property projectOverviewChip modelData
                        readonly property color tone: modelData.source ? AppTheme.colors.primary : AppTheme.colors.secondary
                        width: chipText.implicitWidth + 20
                        height: chipText.implicitHeight + 8
                        radius: 8
                        color: AppTheme.alpha(tone, 0.12)
                        Text {
                            id: chipText
                            objectName: "overviewChip"
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: chip.modelData.text
                            color: chip.tone
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }

            Text {
                objectName: "overviewSummary"
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: overview.summary
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 14
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
        }
    }

    // The detail tiles, two columns.
    GridLayout {
        Layout.fillWidth: true
        columns: 2
        columnSpacing: 12
        rowSpacing: 12
        Repeater {
            model: overview.tiles
            Rectangle {
                id: tile
                required property projectOverviewTile modelData
                objectName: "tile_" + modelData.label
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 64
                radius: 14
                color: AppTheme.colors.surfaceContainerLow
                border.width: 1
                border.color: AppTheme.colors.outlineVariant
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 12
                    Icon {
                        name: tile.modelData.icon
                        size: 22
                        color: AppTheme.colors.primary
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: tile.modelData.label
                            color: AppTheme.colors.onSurfaceVariant
                            font.pixelSize: 12
                        }
                        Text {
                            objectName: "tileValue"
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: tile.modelData.value
                            color: AppTheme.colors.onSurface
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }
            }
        }
    }

    OverviewSection {
        Layout.fillWidth: true
        title: "About this project"
        iconName: "info"
        Text {
            objectName: "overviewAbout"
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: overview.about
            color: AppTheme.colors.onSurface
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        Repeater {
            model: [{ title: "Attachments", icon: "attach_file", heading: "Keep docs together", hint: "Link specs, briefs, and assets." },
                    { title: "Credentials", icon: "key", heading: "Secure access", hint: "Store sandbox and prod keys with owners." }]
            OverviewSection {
                id: placeholder
                required property var modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                title: modelData.title
                iconName: modelData.icon
                Text {
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: String(placeholder.modelData.heading)
                    color: AppTheme.colors.onSurface
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                Text {
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: String(placeholder.modelData.hint)
                    color: AppTheme.colors.onSurfaceVariant
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
                TextLinkButton {
                    objectName: "addNow_" + placeholder.modelData.title
                    text: "Add now"
                    onClicked: tab.notify("Action coming soon")
                }
            }
        }
    }

    OverviewSection {
        Layout.fillWidth: true
        title: "Quick tips"
        iconName: "lightbulb"
        Repeater {
            model: ["Use Tasks tab to track execution with status and priority.",
                    "Add team roles to clarify responsibilities.",
                    "Keep credentials/attachments close to the project context."]
            RowLayout {
                id: tip
                required property string modelData
                Layout.fillWidth: true
                spacing: 8
                Icon {
                    Layout.alignment: Qt.AlignTop
                    name: "check_circle"
                    size: 18
                    color: "#16A34A"
                }
                Text {
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: tip.modelData
                    color: AppTheme.colors.onSurface
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
