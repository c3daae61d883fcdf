pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Projects

// The child projects as project cards; a card opens its project in place of this one.
ColumnLayout {
    id: tab

    property ProjectDetailHolder detail

    signal opened(string projectId)

    objectName: "subProjectsTab"
    spacing: 12

    ProjectSubProjectsView {
        id: subProjects
        detail: tab.detail
    }

    ColumnLayout {
        objectName: "subProjectsEmpty"
        Layout.fillWidth: true
        Layout.topMargin: 48
        visible: subProjects.cards.length === 0
        spacing: 8
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "folder_open"
            size: 48
            color: AppTheme.colors.onSurfaceVariant
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: "No sub-projects"
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: 15
        }
    }

    Repeater {
        model: subProjects.cards
        ProjectCard {
            id: card
            required property projectCardRow modelData
            Layout.fillWidth: true
            Layout.preferredHeight: 170
            project: modelData
            onOpened: (projectId) => tab.opened(projectId)
        }
    }
}
