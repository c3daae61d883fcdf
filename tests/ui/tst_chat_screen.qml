import QtQuick
import QtQuick.Controls
import QtTest
import Zarn
import Zarn.TestFakes

// The chat screen over a fake chat state entry: empty state and chips, clear flow and its keys,
// talk mode, the send-key menu, debug mode and the summary row.
Item {
    id: root
    width: 1100
    height: 800

    Component { id: chatComponent; FakeChat {} }
    Component { id: readOutComponent; ReadOutHolder {} }
    Component { id: sendKeyComponent; FakeSendKeyMode {} }
    Component { id: voiceComponent; FakeVoiceInput {} }
    // Mirrored in right-to-left languages, as the application window does.
    Component {
        id: screenComponent
        ChatScreen {
            width: 1100
            height: 800
            LayoutMirroring.enabled: AppLocalizations.rightToLeft
            LayoutMirroring.childrenInherit: true
        }
    }

    TestCase {
        id: test
        name: "ChatScreen"
        when: windowShown

        property FakeChat chat
        property ReadOutHolder readOut
        property FakeSendKeyMode sendKey
        property FakeVoiceInput voice

        function init() {
            LanguageProvider.changeLanguage("en");
            chat = createTemporaryObject(chatComponent, root);
            readOut = createTemporaryObject(readOutComponent, root);
            sendKey = createTemporaryObject(sendKeyComponent, root);
            voice = createTemporaryObject(voiceComponent, root);
        }
        function cleanup() {
            if (ConfirmationDialog.lastDialog && ConfirmationDialog.lastDialog.opened)
                ConfirmationDialog.lastDialog.close();
            LanguageProvider.changeLanguage("en");
        }

        function makeScreen(debugMode) {
            const screen = createTemporaryObject(screenComponent, root, {
                chat: chat, readOut: readOut, sendKeyModeEntry: sendKey, debugMode: debugMode === true, voiceInput: voice
            });
            verify(screen);
            waitForRendering(screen);
            return screen;
        }
        function field(screen) {
            return findChild(screen.input, "messageField");
        }
        function openDialog() {
            const dialog = ConfirmationDialog.lastDialog;
            return dialog && dialog.opened ? dialog : null;
        }

        function test_emptyConversationShowsEmptyStateAndNoClear() {
            const screen = makeScreen();
            verify(findChild(screen, "emptyState"));
            verify(!screen.messageList.visible);
            verify(!findChild(screen, "clearAction").visible);
            compare(findChild(screen, "chatAppBar").title, "Chat");
            compare(field(screen).placeholderText, "Ask me anything...");
            tryVerify(() => field(screen).activeFocus, 2000, "an empty conversation gives the input the focus");

            chat.fill(2);
            tryVerify(() => screen.messageList.visible);
            tryVerify(() => !findChild(screen, "emptyState"));
            verify(findChild(screen, "clearAction").visible);
            compare(findChild(screen, "clearAction").ToolTip.text, "Clear conversation (Esc or Ctrl+K)");
        }

        function test_clearKeys_data() {
            return [
                { tag: "Esc", key: Qt.Key_Escape, modifiers: Qt.NoModifier },
                { tag: "Ctrl+K", key: Qt.Key_K, modifiers: Qt.ControlModifier },
            ];
        }
        function test_clearKeys(data) {
            const screen = makeScreen();
            field(screen).forceActiveFocus();
            verify(field(screen).activeFocus);
            // Nothing to clear: the key does nothing.
            ConfirmationDialog.lastDialog = null;
            keyClick(data.key, data.modifiers);
            wait(50);
            verify(!openDialog(), "no dialog for an empty conversation");

            chat.fill(3);
            field(screen).forceActiveFocus();
            field(screen).text = "draft";
            keyClick(data.key, data.modifiers);
            tryVerify(() => openDialog() !== null);
            const dialog = openDialog();
            compare(dialog.title, "Clear conversation?");
            compare(dialog.message, "This will delete all messages in this conversation. This action cannot be undone.");
            compare(field(screen).text, "draft", "the text field did not take the key");
            // Cancel keeps the conversation.
            mouseClick(findChild(dialog.contentItem, "cancelAction"));
            tryVerify(() => !openDialog());
            compare(chat.messageCount, 3);
            verify(chat.calls.indexOf("delete") < 0);

            // Dismissing with Escape keeps it too.
            field(screen).forceActiveFocus();
            keyClick(data.key, data.modifiers);
            tryVerify(() => openDialog() !== null);
            keyClick(Qt.Key_Escape);
            tryVerify(() => !openDialog());
            compare(chat.messageCount, 3);

            // Clear deletes, also while a reply streams (the delete ends it).
            chat.isStreaming = true;
            field(screen).forceActiveFocus();
            keyClick(data.key, data.modifiers);
            tryVerify(() => openDialog() !== null);
            const confirm = findChild(openDialog().contentItem, "confirmAction");
            compare(confirm.text, "Clear");
            mouseClick(confirm);
            tryCompare(chat, "messageCount", 0);
            compare(chat.calls, ["delete"]);
            verify(!chat.isStreaming);
            tryVerify(() => findChild(screen, "emptyState") !== null);
        }

        function test_clearActionOpensDialog() {
            chat.fill(1);
            const screen = makeScreen();
            mouseClick(findChild(screen, "clearAction"));
            tryVerify(() => openDialog() !== null);
            mouseClick(findChild(openDialog().contentItem, "confirmAction"));
            tryCompare(chat, "messageCount", 0);
            compare(chat.calls, ["delete"]);
        }

        function test_clearDialogInFrench() {
            LanguageProvider.changeLanguage("fr");
            chat.fill(1);
            const screen = makeScreen();
            compare(findChild(screen, "chatAppBar").title, "Discussion");
            mouseClick(findChild(screen, "clearAction"));
            tryVerify(() => openDialog() !== null);
            compare(openDialog().title, "Effacer la conversation?");
            compare(findChild(openDialog().contentItem, "cancelAction").text, "Annuler");
            compare(findChild(openDialog().contentItem, "confirmAction").text, "Effacer");
            mouseClick(findChild(openDialog().contentItem, "cancelAction"));
            tryVerify(() => !openDialog());
        }

        function chipRows() {
            const en = [
                ["Show organization information", "What are our company values?", "List all employees", "Show all departments", "List all teams"],
                ["List all projects", "Show all project types", "Show project members", "List project roles", "Show project attachments", "Show Quorva projects"],
                ["Show my assigned tasks", "Show tasks I created", "List all tasks", "Show task comments", "Show task activity log", "List task attachments"],
                ["List root folders", "Show files in folders", "Search for files"],
                ["Show project credentials", "Explain credential access levels", "How to generate SSO URL?"],
            ];
            const fr = [
                ["Afficher les informations de l'organisation", "Quelles sont les valeurs de notre entreprise ?", "Lister tous les employés", "Afficher tous les départements", "Lister toutes les équipes"],
                ["Lister tous les projets", "Afficher tous les types de projets", "Afficher les membres du projet", "Lister les rôles du projet", "Afficher les pièces jointes du projet", "Afficher les projets Quorva"],
                ["Afficher mes tâches assignées", "Afficher les tâches que j'ai créées", "Lister toutes les tâches", "Afficher les commentaires de tâche", "Afficher le journal d'activité de la tâche", "Lister les pièces jointes de la tâche"],
                ["Lister les dossiers racine", "Afficher les fichiers dans les dossiers", "Rechercher des fichiers"],
                ["Afficher les identifiants du projet", "Expliquer les niveaux d'accès aux identifiants", "Comment générer une URL SSO ?"],
            ];
            const ar = [
                ["عرض معلومات المؤسسة", "ما هي قيم شركتنا؟", "عرض جميع الموظفين", "عرض جميع الأقسام", "عرض جميع الفرق"],
                ["عرض جميع المشاريع", "عرض جميع أنواع المشاريع", "عرض أعضاء المشروع", "عرض أدوار المشروع", "عرض مرفقات المشروع", "عرض مشاريع Quorva"],
                ["عرض المهام المعينة لي", "عرض المهام التي أنشأتها", "عرض جميع المهام", "عرض تعليقات المهمة", "عرض سجل أنشطة المهمة", "عرض مرفقات المهمة"],
                ["عرض المجلدات الجذرية", "عرض الملفات في المجلدات", "البحث عن الملفات"],
                ["عرض بيانات اعتماد المشروع", "شرح مستويات الوصول لبيانات الاعتماد", "كيفية إنشاء رابط SSO؟"],
            ];
            return { en: en, fr: fr, ar: ar };
        }

        function test_chipsSendTheirPrompts_data() {
            const rows = chipRows();
            return [
                { tag: "en", lang: "en", rtl: false, prompts: rows.en, title: "Start a Conversation", firstLabel: "Organization Info", tab3: "Tasks" },
                { tag: "fr", lang: "fr", rtl: false, prompts: rows.fr, title: "Commencer une conversation", firstLabel: "Infos sur l'organisation", tab3: "Tâches" },
                { tag: "ar", lang: "ar", rtl: true, prompts: rows.ar, title: "ابدأ محادثة", firstLabel: "معلومات المؤسسة", tab3: "المهام" },
            ];
        }
        function test_chipsSendTheirPrompts(data) {
            LanguageProvider.changeLanguage(data.lang);
            const screen = makeScreen();
            const empty = findChild(screen, "emptyState");
            verify(empty);
            compare(findChild(empty, "emptyStateTitle").text, data.title);
            const field = findChild(screen.input, "messageField");
            field.text = "typed text stays";
            let expected = [];
            for (let tab = 0; tab < data.prompts.length; ++tab) {
                mouseClick(findChild(empty, "suggestionTab" + tab));
                tryCompare(empty, "currentTab", tab);
                const pages = findChild(empty, "suggestionPages");
                // The chosen page lies in view (in either direction of the page).
                tryVerify(() => !pages.contentItem.moving && pages.itemAt(tab) && Math.abs(pages.itemAt(tab).mapToItem(pages, 0, 0).x) < 1);
                const page = pages.itemAt(tab);
                const chips = [];
                for (const item of findChildren(page, "suggestionChip"))
                    chips.push(item);
                compare(chips.length, data.prompts[tab].length, "chips of tab " + tab);
                for (let i = 0; i < chips.length; ++i) {
                    compare(chips[i].prompt, data.prompts[tab][i]);
                    verify(chips[i].label.length > 0, "a label for " + chips[i].labelKey);
                    // The icon leads the chip with the same padding on either side of the page.
                    const icon = findChild(chips[i], "chipIcon");
                    const left = icon.mapToItem(chips[i], 0, 0).x;
                    const right = chips[i].width - left - icon.width;
                    compare(Math.round(data.rtl ? right : left), 16, "icon padding of " + chips[i].labelKey);
                    verify(left >= 16 && right >= 16, "icon inside " + chips[i].labelKey);
                    mouseClick(chips[i]);
                    expected.push(data.prompts[tab][i]);
                    compare(chat.sent, expected, "one send per tap");
                }
            }
            compare(expected.length, 23);
            compare(field.text, "typed text stays");
            compare(findChild(findChild(empty, "suggestionPages").itemAt(0), "suggestionChip").label, data.firstLabel);
        }

        // The last row's foot lies inside the visible part of the list.
        function newestRowInView(list) {
            const last = list.itemAtIndex(list.count - 1);
            if (!last)
                return false;
            const foot = last.y + last.height;
            return foot <= list.contentY + list.height + 1 && foot > list.contentY;
        }
        function findChildren(item, name) {
            let found = [];
            if (!item)
                return found;
            const kids = item.children || [];
            for (let i = 0; i < kids.length; ++i) {
                if (kids[i].objectName === name)
                    found.push(kids[i]);
                found = found.concat(findChildren(kids[i], name));
            }
            return found;
        }

        function test_emptyStateStartsAtFirstTabAgain() {
            const screen = makeScreen();
            let empty = findChild(screen, "emptyState");
            mouseClick(findChild(empty, "suggestionTab" + 3));
            tryCompare(empty, "currentTab", 3);
            chat.fill(1);
            tryVerify(() => !findChild(screen, "emptyState"));
            chat.requestDeleteConversation();
            tryVerify(() => findChild(screen, "emptyState") !== null);
            compare(findChild(screen, "emptyState").currentTab, 0);
        }

        function test_talkModeSnackBar_data() {
            return [
                { tag: "from off", start: false, text: "🎙️ Talk Mode enabled - Auto Smart Read ON", icon: "record_voice_over", tooltip: "Talk Mode ON (Auto Smart Read)" },
                { tag: "from on", start: true, text: "🔇 Talk Mode disabled", icon: "voice_over_off_outlined", tooltip: "Talk Mode OFF" },
            ];
        }
        function test_talkModeSnackBar(data) {
            if (data.start)
                readOut.toggleTalkMode();
            compare(readOut.talkModeEnabled, data.start);
            const screen = makeScreen();
            const button = findChild(screen, "talkModeAction");
            mouseClick(button);
            compare(readOut.talkModeEnabled, !data.start);
            compare(screen.snackBar.text, data.text);
            tryCompare(screen.snackBar, "opacity", 1);
            compare(screen.snackBar.width, 400);
            compare(button.iconName, data.icon);
            compare(button.ToolTip.text, data.tooltip);
            // Gone after 2 s.
            tryCompare(screen.snackBar, "visible", false, 3000);
        }

        function test_sendKeyMenu() {
            const screen = makeScreen();
            const button = findChild(screen, "sendKeyAction");
            compare(button.iconName, "keyboard_return");
            compare(button.ToolTip.text, "Keyboard shortcuts");
            // The tool tip shows while the pointer rests on the button, and goes when the menu opens.
            mouseMove(button);
            tryCompare(button.ToolTip.toolTip, "visible", true);
            mouseClick(button);
            const menu = screen.sendKeyMenu;
            tryCompare(menu, "opened", true);
            tryCompare(button.ToolTip, "visible", false);
            tryCompare(button.ToolTip.toolTip, "visible", false);
            const enter = findChild(menu.contentItem, "enterToSendEntry") || menu.itemAt(0);
            const ctrl = menu.itemAt(1);
            const tips = menu.itemAt(3);
            compare(ctrl.objectName, "ctrlEnterToSendEntry");
            verify(findChild(enter, "checkMark").visible);
            verify(!findChild(ctrl, "checkMark").visible);
            verify(!tips.enabled);
            compare(findChild(tips, "tipEsc").text, "• Esc to clear chat");
            compare(findChild(tips, "tipCtrlK").text, "• Ctrl+K to clear chat");
            mouseClick(ctrl);
            compare(sendKey.chosen, [SendKeyModeHolder.CtrlEnterToSend]);
            tryCompare(menu, "visible", false);
            compare(button.iconName, "keyboard_control_key");
            compare(screen.input.sendKeyMode, SendKeyModeHolder.CtrlEnterToSend);
            mouseClick(button);
            tryCompare(menu, "opened", true);
            verify(findChild(menu.itemAt(1), "checkMark").visible);
            verify(!findChild(menu.itemAt(0), "checkMark").visible);
            // The tips entry cannot be chosen.
            mouseClick(menu.itemAt(3));
            compare(sendKey.chosen, [SendKeyModeHolder.CtrlEnterToSend]);
            menu.close();
        }

        function test_debugModeShowsTestActionAndPanel() {
            chat.fill(2);
            const screen = makeScreen();
            const testAction = findChild(screen, "testToolAction");
            verify(!testAction.visible);
            verify(!findChild(screen, "debugPanel"));
            screen.debugMode = true;
            tryVerify(() => findChild(screen, "debugPanel") !== null);
            verify(testAction.visible);
            compare(testAction.ToolTip.text, "Test Tool Call (Debug)");
            mouseClick(testAction);
            compare(chat.calls, ["testToolCall"]);
            const panel = findChild(screen, "debugPanel");
            verify(!panel.expanded, "the panel opens collapsed");
            screen.debugMode = false;
            tryVerify(() => findChild(screen, "debugPanel") === null);
            verify(!testAction.visible);
        }

        function sectionValue(panel, name) {
            return findChild(findChild(panel, name), "value").text;
        }

        function test_debugPanelContents() {
            chat.messages.setMessagesFromVariant([{ id: "u", role: "user", content: "Only one" }]);
            const screen = makeScreen(true);
            const panel = findChild(screen, "debugPanel");
            verify(!findChild(panel, "debugDetails").visible, "collapsed at first");
            mouseClick(findChild(panel, "debugHeader"));
            verify(findChild(panel, "debugDetails").visible);
            compare(sectionValue(panel, "providerSection"), "Google Gemini");
            // No secure store in this test: the key read fails and the preview keeps "Loading...".
            compare(sectionValue(panel, "apiKeySection"), "Loading...");
            compare(sectionValue(panel, "conversationSection"), "None");
            verify(!findChild(panel, "copyConversationId").visible);
            compare(sectionValue(panel, "countSection"), "1 messages");
            verify(!findChild(panel, "loadingFlag").on);
            verify(!findChild(panel, "streamingFlag").on);
            verify(!findChild(panel, "errorFlag").on);
            verify(!findChild(panel, "errorBox").visible);

            chat.currentConversationId = "conv_42";
            chat.isStreaming = true;
            chat.error = "Network error: timed out";
            chat.messages.setMessagesFromVariant([
                { id: "u", role: "user", content: "Only one" },
                { id: "a", role: "assistant", content: "  " },
                { id: "s", role: "summary", content: "x".repeat(101) },
            ]);
            compare(sectionValue(panel, "conversationSection"), "conv_42");
            verify(findChild(panel, "streamingFlag").on);
            verify(findChild(panel, "errorFlag").on);
            verify(findChild(panel, "errorBox").visible);
            compare(findChild(panel, "errorText").text, "Network error: timed out");
            const list = findChild(panel, "historyList");
            tryCompare(list, "count", 3);
            tryVerify(() => list.itemAtIndex(2) !== null);
            verify(list.height <= 200);
            const rows = [list.itemAtIndex(0), list.itemAtIndex(1), list.itemAtIndex(2)];
            compare(rows.map(r => r.badgeText), ["#0 USER", "#1 ASSISTANT", "#2 SUMMARY"]);
            compare(rows[1].previewText, "⚠️ EMPTY MESSAGE");
            compare(rows[1].border.width, 2);
            compare(rows[1].lengthText, "Length: 2 chars");
            compare(rows[2].previewText, "x".repeat(100) + "...");
            compare(rows[2].roleColor, panel.orange);

            const copy = findChild(panel, "copyConversationId");
            verify(copy.visible);
            mouseClick(copy);
            compare(screen.snackBar.text, "Copied to clipboard");
            tryCompare(screen.snackBar, "visible", false, 2000);
        }

        function test_summaryLoadingRow() {
            chat.fill(1);
            const screen = makeScreen();
            const list = screen.messageList;
            verify(!findChild(list, "summaryLoading").active);
            chat.isGeneratingSummary = true;
            tryVerify(() => findChild(list, "summaryLoading").active);
            chat.isGeneratingSummary = false;
            tryVerify(() => !findChild(list, "summaryLoading").active);
            // A summary in progress with no messages shows the list, not the empty state.
            chat.messages.setMessagesFromVariant([]);
            chat.isGeneratingSummary = true;
            tryVerify(() => screen.messageList.visible);
            tryVerify(() => !findChild(screen, "emptyState"));
        }

        function test_inputSendsStopsAndDictates() {
            const screen = makeScreen();
            const field = findChild(screen.input, "messageField");
            field.forceActiveFocus();
            field.text = "  hello  ";
            keyClick(Qt.Key_Return);
            compare(chat.sent, ["hello"]);
            chat.isStreaming = true;
            compare(screen.input.isStreaming, true);
            const stop = findChild(screen.input, "stopButton");
            tryVerify(() => stop.visible);
            mouseClick(stop);
            compare(chat.calls.slice(-1), ["stop"]);
            // With an empty field the main button dictates.
            tryCompare(chat, "isStreaming", false);
            field.text = "";
            mouseClick(findChild(screen.input, "primaryButton"));
            compare(voice.toggles, 1);
        }

        function test_streamingKeepsNewestRowInView() {
            chat.fill(30);
            const screen = makeScreen();
            const list = screen.messageList;

            tryVerify(() => newestRowInView(list), 3000);
            // The user scrolls up, then a reply streams in.
            list.positionViewAtBeginning();
            list.followEnd = false;
            verify(!newestRowInView(list));
            const rows = [];
            for (let i = 0; i < 30; ++i)
                rows.push({ id: "m" + i, role: i % 2 === 0 ? "user" : "assistant", content: "Message " + i });
            let reply = "";
            for (let i = 0; i < 20; ++i) {
                reply += "word " + i + "\n\n";
                chat.messages.setMessagesFromVariant(rows.concat([{ id: "r", role: "assistant", content: reply, isStreaming: true }]));
                wait(20);
            }
            tryVerify(() => newestRowInView(list) && list.count === 31, 3000, "the newest row is in view");
        }
    }
}
