pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Projects

// A project's page ("/projects/:id"; `argument` is the project id): the summary header with status,
// dates, budget, stage stepper, document compliance, counters and progress, then the tabs. The
// detail lives as long as the page, so each visit loads the project anew.
RoutePage {
    id: screen

    objectName: "projectDetailScreen"

    // What the current tab holds (a ProjectTab.Role), -1 before there are tabs.
    readonly property int currentRole: tabs.currentIndex >= 0 && tabs.currentIndex < holder.tabRoles.length
                                       ? holder.tabRoles[tabs.currentIndex] : -1
    // Its name ("overview", "tasks", "team", ...), as the page's tests and logs know it.
    readonly property string currentTab: tabName(currentRole)

    // The tab the person chose, by what it holds, so a reload that adds or removes a tab (the
    // sub-projects one) keeps showing it.
    property int chosenTab: ProjectTab.Overview

    function tabName(role: int): string {
        switch (role) {
        case ProjectTab.Overview: return "overview";
        case ProjectTab.Tasks: return "tasks";
        case ProjectTab.Team: return "team";
        case ProjectTab.SubProjects: return "subProjects";
        case ProjectTab.Attachments: return "attachments";
        case ProjectTab.Credentials: return "credentials";
        }
        return "";
    }

    function showTab(index: int): void {
        if (holder.view === ProjectLoad.Data && index >= 0) {
            tabs.currentIndex = index;
            chosenTab = currentRole;
        }
    }

    function keepChosenTab(): void {
        const index = holder.tabIndex(chosenTab);
        if (index >= 0 && index < tabs.count && index !== tabs.currentIndex)
            tabs.currentIndex = index;
    }

    // Once the tab buttons have followed the new list.
    Timer {
        id: keepTab
        interval: 0
        onTriggered: screen.keepChosenTab()
    }
    Connections {
        target: holder
        function onStateChanged(): void { keepTab.restart(); }
    }

    ProjectDetailHolder {
        id: holder
        projectId: screen.argument
        onActionFailed: (message) => snack.show(message, true, 5000)
    }

    ModernAppBar {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "Project Details"
        leading: backButton
        actions: [
            IconButton {
                objectName: "refreshProject"
                iconName: "refresh"
                ToolTip.text: "Refresh Project"
                onClicked: holder.refresh()
            },
            IconButton {
                objectName: "addTask"
                iconName: "add_task"
                ToolTip.text: "Add Task"
                onClicked: taskSheet.open()
            },
            IconButton {
                objectName: "projectMenu"
                iconName: "more_vert"
                ToolTip.text: "More"
                onClicked: menu.popup()
            }
        ]
    }
    IconButton {
        id: backButton
        objectName: "back"
        iconName: "arrow_back"
        ToolTip.text: "Back"
        onClicked: {
            if (!RouterProvider.pop())
                RouterProvider.go("/projects");
        }
    }
    Menu {
        id: menu
        IconMenuItem {
            objectName: "menuEditProject"
            text: "Edit Project"
            iconName: "edit"
            onTriggered: editDialog.openEditor()
        }
        IconMenuItem {
            objectName: "menuAddAttachment"
            text: "Add Attachment"
            iconName: "attach_file"
            onTriggered: screen.showTab(holder.attachmentsTab)
        }
        IconMenuItem {
            objectName: "menuAddCredential"
            text: "Add Credential"
            iconName: "key"
            onTriggered: screen.showTab(holder.credentialsTab)
        }
    }

    Item {
        id: body
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Spinner {
            objectName: "detailLoading"
            anchors.centerIn: parent
            visible: holder.view === ProjectLoad.Loading
            size: 48
            strokeWidth: 4
            color: AppTheme.colors.primary
        }

        ColumnLayout {
            objectName: "detailError"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 520)
            visible: holder.view === ProjectLoad.Error
            spacing: 10
            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: "error_outline"
                size: 48
                color: AppTheme.colors.error
            }
            Text {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                text: "Unable to load project"
                color: AppTheme.colors.onSurface
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "detailErrorText"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Error: " + holder.errorMessage
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 14
            }
            SecondaryButton {
                objectName: "detailRetry"
                Layout.alignment: Qt.AlignHCenter
                label: "Retry"
                loading: holder.reloading
                onActivated: holder.refresh()
            }
        }

        Flickable {
            id: scroller
            objectName: "detailBody"
            anchors.fill: parent
            visible: holder.view === ProjectLoad.Data
            clip: true
            contentWidth: width
            contentHeight: page.implicitHeight + 48
            // The Tasks and Team tabs reload on a pull past the top.
            readonly property bool pullable: screen.currentRole === ProjectTab.Tasks || screen.currentRole === ProjectTab.Team
            readonly property bool pulledFar: pullable && verticalOvershoot < -72
            boundsBehavior: pullable ? Flickable.DragOverBounds : Flickable.StopAtBounds
            onDraggingChanged: {
                if (!dragging && pulledFar)
                    holder.refresh();
            }
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: page
                x: 24
                y: 24
                width: scroller.width - 48
                spacing: 16

                // The summary header.
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Text {
                        objectName: "detailTitle"
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: holder.title
                        color: AppTheme.colors.onSurface
                        font.pixelSize: 26
                        font.weight: Font.Bold
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Rectangle {
                        id: pill
                        readonly property color tone: holder.status === ProjectStatus.Archived ? AppTheme.colors.outline
                                                      : holder.status === ProjectStatus.Active ? "#16A34A" : "#D97706"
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
                                objectName: "statusPill"
                                textFormat: Text.PlainText
                                text: holder.statusWord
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
                    Repeater {
                        model: holder.metaChips
                        Rectangle {
                            id: chip
                            required property projectMetaChip modelData
                            required property int index
                            width: chipRow.implicitWidth + 20
                            height: chipRow.implicitHeight + 10
                            radius: 8
                            color: AppTheme.colors.surfaceContainerHigh
                            Row {
                                id: chipRow
                                anchors.centerIn: parent
                                spacing: 6
                                Icon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: chip.modelData.icon
                                    size: 16
                                    color: AppTheme.colors.onSurfaceVariant
                                }
                                Text {
                                    objectName: "metaChip"
                                    anchors.verticalCenter: parent.verticalCenter
                                    textFormat: Text.PlainText
                                    text: chip.modelData.text
                                    color: AppTheme.colors.onSurface
                                    font.pixelSize: 13
                                }
                            }
                        }
                    }
                }

                ArrowStepper {
                    objectName: "stageStepper"
                    Layout.fillWidth: true
                    visible: holder.stageArea === ProjectStageArea.Stepper
                    steps: holder.steps
                    onStageTapped: (index) => stageSheet.openFor(holder.stageSheetFor(index))
                }
                Text {
                    objectName: "stageAreaNote"
                    visible: holder.stageArea !== ProjectStageArea.Stepper
                    textFormat: Text.PlainText
                    text: holder.stageArea === ProjectStageArea.NoType ? "Project Type not loaded" : "No stages defined for this project type"
                    color: AppTheme.colors.error
                    font.pixelSize: 14
                }
                // Why the type is missing, and a way to ask again.
                Text {
                    objectName: "projectTypeErrorText"
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    visible: holder.stageArea === ProjectStageArea.NoType && holder.projectTypeError.length > 0
                    textFormat: Text.PlainText
                    text: holder.projectTypeError
                    color: AppTheme.colors.onSurfaceVariant
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
                SecondaryButton {
                    objectName: "projectTypeRetry"
                    visible: holder.stageArea === ProjectStageArea.NoType && holder.projectTypeError.length > 0
                    label: AppLocalizations.current.retry
                    loading: holder.reloading
                    onActivated: holder.refresh()
                }

                ComplianceCard {
                    Layout.fillWidth: true
                    compliance: holder.compliance
                    onUpload: screen.showTab(holder.attachmentsTab)
                }
                SectionLoadError {
                    objectName: "complianceError"
                    Layout.fillWidth: true
                    visible: !holder.complianceChecked
                    title: AppLocalizations.current.projectComplianceUnchecked
                    message: holder.complianceError
                    busy: holder.reloading
                    onRetry: holder.refresh()
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    DetailStatCard {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: "Total tasks"
                        iconName: "task_alt"
                        value: holder.taskCount
                    }
                    DetailStatCard {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: "In progress"
                        iconName: "autorenew"
                        tint: "#D97706"
                        value: holder.inProgressCount
                    }
                    DetailStatCard {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: "Completed"
                        iconName: "check_circle"
                        tint: "#16A34A"
                        value: holder.completedCount
                    }
                    DetailStatCard {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: "Team members"
                        iconName: "group"
                        tint: AppTheme.colors.tertiary
                        value: holder.memberCount
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: "Overall progress"
                            color: AppTheme.colors.onSurface
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                        Text {
                            objectName: "progressPercent"
                            textFormat: Text.PlainText
                            text: holder.progressPercent + "%"
                            color: AppTheme.colors.primary
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 8
                        radius: 4
                        color: AppTheme.colors.surfaceContainerHighest
                        Rectangle {
                            width: parent.width * holder.progress
                            height: parent.height
                            radius: 4
                            color: AppTheme.colors.primary
                        }
                    }
                }

                // Where the tab bar sits until it reaches the top; then it stays pinned there.
                Item {
                    id: tabSlot
                    Layout.fillWidth: true
                    implicitHeight: tabs.implicitHeight
                }

                ProjectOverviewTab {
                    Layout.fillWidth: true
                    visible: screen.currentRole === ProjectTab.Overview
                    detail: holder
                    onNotify: (text) => snack.show(text, false, 4000)
                }
                ProjectTasksTab {
                    Layout.fillWidth: true
                    visible: screen.currentRole === ProjectTab.Tasks
                    detail: holder
                    onRefresh: holder.refresh()
                    onNotify: (text) => snack.show(text, false, 4000)
                }
                ProjectTeamTab {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 64
                    visible: screen.currentRole === ProjectTab.Team
                    detail: holder
                    onRefresh: holder.refresh()
                    onNotify: (text) => snack.show(text, false, 4000)
                }
                ProjectSubProjectsTab {
                    Layout.fillWidth: true
                    visible: screen.currentRole === ProjectTab.SubProjects
                    detail: holder
                    onOpened: (projectId) => RouterProvider.goNamed("project-detail", { id: projectId })
                }

                ProjectAttachmentsTab {
                    Layout.fillWidth: true
                    visible: screen.currentRole === ProjectTab.Attachments
                    detail: holder
                    onNotice: (text) => snack.show(text, false, 4000)
                }
                ProjectCredentialsTab {
                    Layout.fillWidth: true
                    visible: screen.currentRole === ProjectTab.Credentials
                    detail: holder
                    onNotice: (text) => snack.show(text, false, 4000)
                }
            }
        }

        // The pull-to-refresh mark.
        Spinner {
            objectName: "pullRefresh"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            visible: scroller.visible && (scroller.pulledFar || (holder.reloading && scroller.pullable))
            size: 48
            strokeWidth: 4
            color: AppTheme.colors.primary
        }

        // The tab bar: in its slot while the header is in view, pinned to the top once it scrolls away.
        Rectangle {
            objectName: "tabBarBackground"
            visible: scroller.visible
            x: 0
            y: Math.max(0, tabSlot.y + page.y - scroller.contentY)
            width: body.width
            height: tabs.implicitHeight
            color: AppTheme.colors.surface
            AppTabBar {
                id: tabs
                objectName: "detailTabs"
                // As wide as its tabs: a wider bar right to left (Arabic) lays its tabs out beyond
                // its own edge, where nobody sees them. The anchor follows the mirroring.
                anchors.left: parent.left
                anchors.leftMargin: 24
                width: Math.min(contentWidth, parent.width - 48)
                background: Item {}
                // By count, so a reload that only changes the captions keeps the buttons and the
                // chosen tab.
                Repeater {
                    model: holder.tabs.length
                    TabButton {
                        required property int index
                        readonly property string caption: index < holder.tabs.length ? holder.tabs[index] : ""
                        objectName: "tab_" + caption
                        text: caption  // own text: the screen's tab names
                        width: implicitWidth
                        onClicked: screen.chosenTab = screen.currentRole
                    }
                }
            }
        }

        PrimaryButton {
            objectName: "addMember"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 24
            z: 5
            visible: holder.view === ProjectLoad.Data && screen.currentRole === ProjectTab.Team
            label: "Add Member"
            icon: "person_add"
            onActivated: memberDialog.open()
        }
    }

    AddMemberDialog {
        id: memberDialog
        detail: holder
    }

    TaskFormSheet {
        id: taskSheet
        projectId: screen.argument
        detail: holder
        onCreated: snack.showSuccess("Task created successfully", 4000)
    }

    ProjectEditDialog {
        id: editDialog
        detail: holder
        onNotice: (text, isError) => snack.show(text, isError, 4000)
    }

    StageSheet {
        id: stageSheet
        onChosen: (stageName) => holder.updateStage(stageName)
    }

    SnackBar {
        id: snack
        objectName: "detailSnack"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
    }
}
