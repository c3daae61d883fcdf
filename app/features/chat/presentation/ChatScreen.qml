pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Chat

// The conversation page ("/chat", inside the shell). It keeps no conversation data: everything
// comes from the named state entries and every change goes back through their holders.
RoutePage {
    id: screen
    objectName: "chatScreen"

    // The named state entries (tests hand in fakes of the same types).
    property ChatHolder chat: ChatProvider
    property bool debugMode: DebugModeProvider.state
    property SendKeyModeHolder sendKeyModeEntry: SendKeyModeProvider
    property ReadOutHolder readOut: GeminiTtsProvider
    property VoiceInputHolder voiceInput: VoiceInputProvider

    readonly property AppLocalizationsCatalogue texts: AppLocalizations.current
    readonly property int messageCount: chat ? chat.messageCount : 0
    readonly property bool hasMessages: messageCount > 0
    readonly property bool isGeneratingSummary: !!chat && chat.isGeneratingSummary
    readonly property bool showsList: hasMessages || isGeneratingSummary
    readonly property bool talkModeEnabled: !!readOut && readOut.talkModeEnabled
    readonly property int sendKeyMode: sendKeyModeEntry ? sendKeyModeEntry.mode : SendKeyModeHolder.EnterToSend
    // Whether the conversation was empty when the input first showed (it then takes the focus);
    // fixed once the page is complete.
    property bool startedEmpty: !hasMessages
    // False once the page is gone: a clear confirmed afterwards is ignored.
    property bool alive: true

    readonly property alias messageList: list
    readonly property alias input: chatInput
    readonly property alias snackBar: snackBar
    // Built at its first opening, so the page is shown without waiting for its entries.
    property Menu sendKeyMenu: null

    Component.onCompleted: startedEmpty = startedEmpty
    Component.onDestruction: alive = false

    // The list's maximum scroll position.
    function listEnd(): real {
        return Math.max(list.originY - list.topMargin,
                        list.originY + list.contentHeight + list.bottomMargin - list.height);
    }

    // Animated to the newest row (300 ms, ease out) when the list is shown.
    function scrollToBottom(): void {
        if (!showsList || !list.visible)
            return;
        list.followEnd = true;
        const end = listEnd();
        if (Math.abs(list.contentY - end) < 1)
            return;
        scrollAnimation.stop();
        scrollAnimation.from = list.contentY;
        scrollAnimation.to = end;
        scrollAnimation.start();
    }

    function toggleTalkMode(): void {
        // The value on screen at the press decides the text.
        const wasOn = talkModeEnabled;
        if (readOut)
            readOut.toggleTalkMode();
        snackBar.show(wasOn ? "🔇 Talk Mode disabled" : "🎙️ Talk Mode enabled - Auto Smart Read ON", false, 2000);
    }

    function showClearDialog(): void {
        // While the dialog is open the keys go to it (it holds the focus), so no second one opens.
        if (!hasMessages)
            return;
        ConfirmationDialog.show(screen, texts.clearConversationTitle, texts.clearConversationMessage,
                                texts.clear, false, texts.cancel).then(function(confirmed) {
            if (confirmed !== true || !screen.alive || !screen.chat)
                return;
            // The delete also ends a reply still streaming (and its tool calls) before it clears.
            screen.chat.requestDeleteConversation();
        });
    }

    function openSendKeyMenu(): void {
        if (!sendKeyMenu)
            sendKeyMenu = sendKeyMenuComponent.createObject(screen) as Menu;
        if (sendKeyMenu)
            sendKeyMenu.popup(sendKeyButton, 0, sendKeyButton.height);
    }

    function send(text: string): void {
        if (!chat)
            return;
        chat.send(text);
        sendScroll.restart();
    }

    Timer { id: sendScroll; interval: 100; onTriggered: screen.scrollToBottom() }
    // Scrolls once the frame is laid out (changes in one pass scroll once).
    Timer { id: laidOutScroll; interval: 0; onTriggered: screen.scrollToBottom() }
    NumberAnimation {
        id: scrollAnimation
        target: list
        property: "contentY"
        duration: 300
        easing.type: Easing.OutCubic
        // Rows laid out during the animation moved the end: land on the end as it is now.
        onFinished: if (list.followEnd) list.contentY = screen.listEnd()
    }

    // Every change of the conversation (a streamed piece, a new row, the summary row) brings the
    // newest row into view once the frame is laid out.
    Connections {
        target: screen.chat ? screen.chat.messages : null
        ignoreUnknownSignals: true
        function onDataChanged() { laidOutScroll.restart() }
        function onRowsInserted() { laidOutScroll.restart() }
        function onModelReset() { laidOutScroll.restart() }
    }
    onIsGeneratingSummaryChanged: laidOutScroll.restart()

    // Esc and Ctrl+K clear, wherever the focus is inside the page (also in the text field).
    ScopeShortcut {
        scope: screen
        sequences: ["Esc", "Ctrl+K"]
        enabled: screen.hasMessages
        onActivated: screen.showClearDialog()
    }

    // The decorative ground behind everything; the app bar floats over it.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: AppTheme.colors.surface }
            GradientStop { position: 0.6; color: AppTheme.alpha(AppTheme.colors.primaryContainer, AppTheme.dark ? 0.12 : 0.25) }
            GradientStop { position: 1; color: AppTheme.alpha(AppTheme.colors.tertiaryContainer, AppTheme.dark ? 0.18 : 0.35) }
        }
    }

    Item {
        id: body
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: debugPanel.top

        MessageListView {
            id: list
            objectName: "messageList"
            anchors.fill: parent
            visible: screen.showsList
            model: screen.chat ? screen.chat.messages : null
            isGeneratingSummary: screen.isGeneratingSummary
            readOut: screen.readOut
            debugMode: screen.debugMode
            topMargin: appBar.height + 16
            bottomMargin: 16
        }

        BoundLoader {
            id: emptyStateLoader
            objectName: "emptyStateLoader"
            anchors.fill: parent
            anchors.topMargin: appBar.height
            // Made anew each time the conversation becomes empty: it starts at the first tab.
            active: !screen.showsList
            sourceComponent: ChatEmptyState {
                objectName: "emptyState"
                chat: screen.chat
            }
        }
    }

    BoundLoader {
        id: debugPanel
        objectName: "debugPanelLoader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: chatInput.top
        active: screen.debugMode
        height: active && item ? item.implicitHeight : 0
        sourceComponent: DebugInfoPanel {
            objectName: "debugPanel"
            chat: screen.chat
            onSnackBarRequested: (text, durationMs) => snackBar.show(text, false, durationMs)
        }
    }

    ModernChatInput {
        id: chatInput
        objectName: "chatInput"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        isStreaming: !!screen.chat && screen.chat.isStreaming === true
        hintText: screen.texts.askMeAnything
        sendKeyMode: screen.sendKeyMode
        autofocus: screen.startedEmpty
        voiceInput: screen.voiceInput
        onSend: text => screen.send(text)
        onStopRequested: if (screen.chat) screen.chat.stop()
        onVoiceInputRequested: if (screen.voiceInput) screen.voiceInput.toggle()
    }

    ModernAppBar {
        id: appBar
        objectName: "chatAppBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: screen.texts.chatTitle
        backdrop: list.visible ? list : null
        leading: backButton
        actions: [settingsButton, talkModeButton, sendKeyButton, clearButton, testToolButton]
    }

    IconButton {
        id: backButton
        objectName: "backButton"
        iconName: "arrow_back"
        onClicked: RouterProvider.go("/")
    }
    IconButton {
        id: settingsButton
        objectName: "settingsAction"
        iconName: "tune"
        ToolTip.text: screen.texts.settings
        onClicked: RouterProvider.go("/settings")
    }
    IconButton {
        id: talkModeButton
        objectName: "talkModeAction"
        iconName: screen.talkModeEnabled ? "record_voice_over" : "voice_over_off_outlined"
        iconColor: screen.talkModeEnabled ? AppTheme.colors.primary : AppTheme.colors.onSurfaceVariant
        ToolTip.text: screen.talkModeEnabled ? "Talk Mode ON (Auto Smart Read)" : "Talk Mode OFF"
        onClicked: screen.toggleTalkMode()
    }
    IconButton {
        id: sendKeyButton
        objectName: "sendKeyAction"
        iconName: screen.sendKeyMode === SendKeyModeHolder.CtrlEnterToSend ? "keyboard_control_key" : "keyboard_return"
        ToolTip.text: screen.texts.keyboardShortcuts
        toolTipAllowed: !screen.sendKeyMenu || !screen.sendKeyMenu.visible
        onClicked: screen.openSendKeyMenu()
    }
    IconButton {
        id: clearButton
        objectName: "clearAction"
        visible: screen.hasMessages
        iconName: "delete_outline"
        ToolTip.text: screen.texts.clearConversationTooltip
        onClicked: screen.showClearDialog()
    }
    IconButton {
        id: testToolButton
        objectName: "testToolAction"
        visible: screen.debugMode
        iconName: "construction"
        ToolTip.text: screen.texts.testToolCallTooltip
        onClicked: if (screen.chat) screen.chat.startTestToolCall()
    }

    Component {
        id: sendKeyMenuComponent
        Menu {
            objectName: "sendKeyMenu"
            width: 300

            SendKeyEntry {
                objectName: "enterToSendEntry"
                mode: SendKeyModeHolder.EnterToSend
                iconName: "keyboard_return"
                title: screen.texts.enterToSend
                subtitle: screen.texts.enterToSendSubtitle
            }
            SendKeyEntry {
                objectName: "ctrlEnterToSendEntry"
                mode: SendKeyModeHolder.CtrlEnterToSend
                iconName: "keyboard_control_key"
                title: screen.texts.ctrlEnterToSend
                subtitle: screen.texts.ctrlEnterToSendSubtitle
            }
            MenuSeparator {}
            MenuItem {
                id: tipsEntry
                objectName: "tipsEntry"
                enabled: false
                contentItem: RowLayout {
                    spacing: 12
                    Icon { name: "help_outline"; size: 20; color: AppTheme.colors.onSurfaceVariant; Layout.alignment: Qt.AlignTop }
                    Column {
                        Layout.fillWidth: true
                        spacing: 2
                        Text { textFormat: Text.PlainText; text: screen.texts.tips; color: AppTheme.colors.onSurfaceVariant; font.pixelSize: 14 }
                        Text { textFormat: Text.PlainText; objectName: "tipEsc"; text: "• " + screen.texts.tipEscToClear; color: AppTheme.colors.onSurfaceVariant; font.pixelSize: 12 }
                        Text { textFormat: Text.PlainText; objectName: "tipCtrlK"; text: "• " + screen.texts.tipCtrlKToClear; color: AppTheme.colors.onSurfaceVariant; font.pixelSize: 12 }
                    }
                }
            }
        }
    }

    component SendKeyEntry: MenuItem {
        id: entry
        property int mode
        property string iconName
        property string title
        property string subtitle
        readonly property bool current: screen.sendKeyMode === mode
        readonly property color tint: current ? AppTheme.colors.primary : AppTheme.colors.onSurface
        onTriggered: if (screen.sendKeyModeEntry) screen.sendKeyModeEntry.chooseMode(mode)
        contentItem: RowLayout {
            spacing: 12
            Icon { name: entry.iconName; size: 20; color: entry.tint }
            Column {
                Layout.fillWidth: true
                spacing: 2
                Text { textFormat: Text.PlainText; text: entry.title; color: entry.tint; font.pixelSize: 14; font.weight: entry.current ? Font.DemiBold : Font.Normal }
                Text { textFormat: Text.PlainText; text: entry.subtitle; color: AppTheme.colors.onSurfaceVariant; font.pixelSize: 12 }
            }
            Icon {
                objectName: "checkMark"
                name: "check"
                size: 20
                color: AppTheme.colors.primary
                visible: entry.current
            }
        }
    }

    // The page's floating message bar (400 wide).
    SnackBar {
        id: snackBar
        objectName: "chatSnackBar"
        fixedWidth: 400
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: debugPanel.top
        anchors.bottomMargin: 16
        z: 20
    }
}
