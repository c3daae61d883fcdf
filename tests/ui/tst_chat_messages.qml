import QtQuick
import QtTest
import Zarn

// The message views over a MessageListModel: a streamed reply, the tool card's states, the read-out
// controls and the summary bubble.
Item {
    id: root
    width: 900
    height: 700

    Component { id: modelComponent; MessageListModel {} }
    Component { id: holderComponent; ReadOutHolder {} }
    Component { id: viewComponent; MessageListView { width: 900; height: 700 } }
    Component { id: bubbleComponent; ModernMessageBubble { width: 800 } }
    Component { id: entryComponent; MessageEntry {} }
    Component { id: summaryComponent; SummaryMessageBubble { width: 800 } }
    Component { id: cardComponent; ToolCallWidget { width: 420 } }
    Component { id: markdownComponent; CustomMarkdownWidget { width: 600 } }
    // As in a bubble: the widget as wide as its text asks, up to its widest.
    Component {
        id: fittedMarkdownComponent
        Item {
            property alias widget: fitted
            width: fitted.implicitWidth
            height: fitted.implicitHeight
            CustomMarkdownWidget { id: fitted; width: parent.width; maximumWidth: 400 }
        }
    }
    Component { id: loadingComponent; SummaryLoadingBubble { width: 800 } }

    SignalSpy { id: requests; signalName: "requested" }
    Component { id: spyComponent; SignalSpy {} }

    TestCase {
        name: "ChatMessages"
        when: windowShown

        // A bubble over a message of its own: the message's fields go to its entry, the rest to the
        // bubble. The entry is made second, so that it goes after the bubble, as a list row's does.
        function createBubble(props) {
            const messageFields = ["messageId", "role", "content", "timestamp", "error", "hasError", "isStreaming"];
            const fields = {};
            const own = {};
            for (const key in props) {
                if (key !== "toolCalls")
                    (messageFields.indexOf(key) >= 0 ? fields : own)[key] = props[key];
            }
            const bubble = createTemporaryObject(bubbleComponent, root, own);
            const entry = createTemporaryObject(entryComponent, root, fields);
            if (props.toolCalls !== undefined)
                entry.setToolCallsFromVariant(props.toolCalls);
            bubble.message = entry;
            return bubble;
        }

        function toolCallVariant(call) {
            const model = createTemporaryObject(modelComponent, root);
            return model.toolCallFromVariant(call);
        }

        function test_streamedReplyGrowsOneBubble() {
            const model = createTemporaryObject(modelComponent, root);
            const view = createTemporaryObject(viewComponent, root, { model: model, debugMode: true });
            const user = { id: "u1", role: "user", content: "Search for cats" };
            const running = { name: "search", arguments: { query: "cats" }, isExecuting: true };
            const finished = { name: "search", arguments: { query: "cats" }, result: "3 hits", isExecuting: false };
            model.setMessagesFromVariant([user, { id: "a1", role: "assistant", content: "", isStreaming: true, toolCalls: [running] }]);
            tryVerify(() => view.itemAtIndex(1) && view.itemAtIndex(1).bubble);
            const bubble = view.itemAtIndex(1).bubble;
            tryCompare(bubble, "entranceRuns", 1);
            const card = findChild(bubble, "toolCard");
            verify(card);
            compare(card.status, ToolCallStatus.Executing);
            mouseClick(findChild(card, "toolHeader"));
            verify(card.expanded);

            // Waiting for the first text the spinner turns; once text streams, nothing turns (the growing
            // text shows the progress without a redraw every frame).
            verify(findChild(bubble, "typingSpinner").visible);
            let reply = "";
            for (let i = 0; i < 50; ++i) {
                reply += (i % 10 === 9 ? "word" + i + "\n\n" : "word" + i + " ");
                if (i === 20)
                    reply += "```python\nprint('hi')\n";
                if (i === 30)
                    reply += "```\n\n";
                model.setMessagesFromVariant([user, {
                    id: "a1", role: "assistant", content: reply, isStreaming: i < 49,
                    toolCalls: [i < 25 ? running : finished]
                }]);
                if (i === 10) {
                    verify(findChild(bubble, "typingIndicator").visible);
                    verify(!findChild(bubble, "typingSpinner").visible);
                }
                wait(5);
            }
            compare(view.count, 2);
            compare(view.itemAtIndex(1).bubble, bubble, "the same bubble grew in place");
            compare(bubble.entranceRuns, 1, "the entrance did not replay");
            compare(bubble.message.content, reply);
            verify(!bubble.isStreaming);
            const cardAfter = findChild(bubble, "toolCard");
            compare(cardAfter, card, "the same tool card");
            verify(cardAfter.expanded, "the tool card stayed expanded");
            compare(cardAfter.status, ToolCallStatus.Done);
            verify(!findChild(bubble, "typingIndicator").visible);
        }

        function test_newMessageEntersOnceOthersStay() {
            const model = createTemporaryObject(modelComponent, root);
            const view = createTemporaryObject(viewComponent, root, { model: model });
            model.setMessagesFromVariant([{ id: "u1", role: "user", content: "One" }]);
            tryVerify(() => view.itemAtIndex(0) && view.itemAtIndex(0).bubble);
            const first = view.itemAtIndex(0).bubble;
            model.setMessagesFromVariant([{ id: "u1", role: "user", content: "One" }, { id: "a1", role: "assistant", content: "Two" }]);
            tryVerify(() => view.itemAtIndex(1) && view.itemAtIndex(1).bubble);
            compare(view.itemAtIndex(0).bubble, first);
            compare(first.entranceRuns, 1);
            tryCompare(view.itemAtIndex(1).bubble, "entranceRuns", 1);
        }

        function test_replyToALongConversationEntersAtOnce() {
            const model = createTemporaryObject(modelComponent, root);
            const view = createTemporaryObject(viewComponent, root, { model: model });
            const list = [];
            for (let i = 0; i < 200; ++i)
                list.push({ id: "m" + i, role: i % 2 ? "assistant" : "user", content: "Message " + i });
            model.setMessagesFromVariant(list);
            tryVerify(() => view.itemAtIndex(199) && view.itemAtIndex(199).bubble);
            // The rows on screen enter staggered from the first one shown, not from the conversation's start.
            tryCompare(view.itemAtIndex(199).bubble, "entranceRuns", 1, 2000);
            list.push({ id: "reply", role: "assistant", content: "", isStreaming: true });
            model.setMessagesFromVariant(list);
            tryVerify(() => view.itemAtIndex(200) && view.itemAtIndex(200).bubble);
            const reply = view.itemAtIndex(200).bubble;
            compare(reply.entranceIndex, 0);
            tryCompare(reply, "entranceRuns", 1, 500);
        }

        function test_bubbleEntranceTiming_data() {
            return [{ tag: "first", index: 0, delay: 0, duration: 300 }, { tag: "index 100", index: 100, delay: 5000, duration: 5300 }];
        }

        function test_bubbleEntranceTiming(data) {
            const bubble = createBubble({ messageId: "x", role: "user", content: "Hi", index: data.index });
            compare(bubble.entranceIndex, data.index);
            compare(ChatViewHelpers.entranceDelayMs(bubble.entranceIndex), data.delay);
            compare(ChatViewHelpers.entranceDurationMs(bubble.entranceIndex), data.duration);
            compare(bubble.entranceRuns, data.index === 0 ? 1 : 0);
        }

        function test_toolCardStates_data() {
            return [
                { tag: "executing", call: { name: "t", arguments: {}, result: "r", error: "e", isExecuting: true },
                  status: ToolCallStatus.Executing, spinner: true, icon: "", sections: ["resultSection", "errorSection"] },
                { tag: "error", call: { name: "t", arguments: { a: 1 }, result: "r", error: "boom", isExecuting: false },
                  status: ToolCallStatus.Error, spinner: false, icon: "error", sections: ["argumentsSection", "resultSection", "errorSection"] },
                { tag: "done, empty result", call: { name: "t", arguments: {}, result: "", isExecuting: false },
                  status: ToolCallStatus.Done, spinner: false, icon: "check_circle", sections: ["resultSection"] },
                { tag: "pending", call: { name: "t", arguments: {}, isExecuting: false },
                  status: ToolCallStatus.Pending, spinner: false, icon: "pending", sections: [] },
            ];
        }

        function test_toolCardStates(data) {
            const card = createTemporaryObject(cardComponent, root, { toolCall: toolCallVariant(data.call) });
            compare(card.status, data.status);
            compare(findChild(card, "statusSpinner").visible, data.spinner);
            compare(findChild(card, "nameSpinner").visible, data.spinner);
            if (!data.spinner)
                compare(findChild(card, "statusIcon").name, data.icon);
            compare(findChild(card, "toolName").color, data.call.error !== undefined ? AppTheme.colors.error : AppTheme.colors.onSurface);
            verify(!findChild(card, "toolBody").visible);
            mouseClick(findChild(card, "toolHeader"));
            verify(findChild(card, "toolBody").visible);
            for (const name of ["argumentsSection", "resultSection", "errorSection"])
                compare(findChild(card, name).visible, data.sections.indexOf(name) >= 0, name);
            mouseClick(findChild(card, "toolHeader"));
            verify(!card.expanded);
        }

        function test_toolCardArgumentsAreTwoSpaceJson() {
            const card = createTemporaryObject(cardComponent, root, {
                toolCall: toolCallVariant({ name: "t", arguments: { a: "x", b: { c: true } } }), expanded: true
            });
            compare(findChild(findChild(card, "argumentsSection"), "sectionText").text,
                    '{\n  "a": "x",\n  "b": {\n    "c": true\n  }\n}');
        }

        function test_readOutFollowsItsOwnMessage_data() {
            return [
                { tag: "loading", state: ReadOutHolder.Loading, own: "Generating audio...", ownSmart: "Generating smart summary...", loading: true },
                { tag: "playing", state: ReadOutHolder.Playing, own: "Stop reading", ownSmart: "Stop smart read", loading: false },
                { tag: "error", state: ReadOutHolder.Error, own: "TTS Error", ownSmart: "Smart Read Error", loading: false },
                { tag: "idle after the end", state: ReadOutHolder.Idle, own: "Read aloud (Gemini TTS)", ownSmart: "Smart Read (AI Summary)", loading: false },
            ];
        }

        function test_readOutFollowsItsOwnMessage(data) {
            const holder = createTemporaryObject(holderComponent, root);
            const mine = createBubble({ messageId: "m1", role: "assistant", content: "First reply", readOut: holder });
            const other = createBubble({ messageId: "m2", role: "assistant", content: "Second reply", readOut: holder, y: 300 });
            holder.setState(data.state, "m1", data.state === ReadOutHolder.Error ? "network down" : "");

            compare(findChild(mine, "readAloudAction").tooltip, data.own);
            compare(findChild(mine, "smartReadAction").tooltip, data.ownSmart);
            compare(findChild(mine, "readAloudAction").loading, data.loading);
            compare(findChild(mine, "readAloudAction").highlighted, true);
            compare(findChild(other, "readAloudAction").tooltip, "Read aloud (Gemini TTS)");
            compare(findChild(other, "smartReadAction").tooltip, "Smart Read (AI Summary)");
            compare(findChild(other, "readAloudAction").loading, false);
            compare(findChild(other, "readAloudAction").highlighted, false);

            // A tap on the playing message stops; anything else reads that message.
            requests.target = holder;
            requests.clear();
            mine.readAloud();
            compare(requests.signalArguments[0][0], data.state === ReadOutHolder.Playing ? "stop" : "speak");
            requests.clear();
            other.readAloud();
            const args = requests.signalArguments[0];
            compare([args[0], args[1], args[2]], ["speak", "Second reply", "m2"]);
        }

        function test_userMessageOffersOnlyCopyAndMore() {
            const bubble = createBubble({ messageId: "u", role: "user", content: "Hi" });
            verify(!findChild(bubble, "timeText").visible, "no time without hover");
            bubble.hovered = true;
            tryVerify(() => findChild(bubble, "actionRow").opacity === 1);
            compare(findChild(bubble, "timeText").text, "Just now");
            verify(findChild(bubble, "copyAction").visible);
            verify(findChild(bubble, "moreAction").visible);
            verify(!findChild(bubble, "readAloudAction").visible);
            verify(!findChild(bubble, "smartReadAction").visible);
        }

        // A short question takes one line: its bubble is as wide as the text, without wrapping it.
        function test_shortUserMessageStaysOnOneLine_data() {
            return [
                { tag: "two words", content: "Are you there?" },
                { tag: "one word", content: "Hi" },
                { tag: "a sentence", content: "Please use a tool and tell me the result" },
                { tag: "Arabic", content: "هل أنت هنا؟" },
                { tag: "laid out narrow first", content: "Are you there?", narrowFirst: true },
            ];
        }

        function test_shortUserMessageStaysOnOneLine(data) {
            // A list's first row can be made before the list has its width.
            const bubble = createBubble({ messageId: "u", role: "user", content: data.content,
                                          maximumWidth: data.narrowFirst ? 0 : 640 });
            const text = findChild(bubble, "userText");
            tryVerify(() => text.width > 0);
            if (data.narrowFirst) {
                wait(50);
                bubble.maximumWidth = 640;
            }
            tryCompare(text, "lineCount", 1);
        }

        function test_presentation_data() {
            return [
                { tag: "empty assistant", props: { role: "assistant", content: "" }, presentation: "hidden" },
                { tag: "streaming, empty", props: { role: "assistant", content: "", isStreaming: true }, presentation: "bubble" },
                { tag: "error only", props: { role: "assistant", content: "", hasError: true, error: "x" }, presentation: "bubble" },
                { tag: "tool calls, debug off", props: { role: "assistant", content: "", toolCalls: [{ name: "t" }], debugMode: false }, presentation: "hidden" },
                { tag: "tool calls, debug on", props: { role: "assistant", content: "", toolCalls: [{ name: "t" }], debugMode: true }, presentation: "bubble" },
                { tag: "tool message", props: { role: "tool", content: "" }, presentation: "toolStrip" },
            ];
        }

        function test_presentation(data) {
            const bubble = createBubble(data.props);
            compare(bubble.presentation, data.presentation);
            compare(bubble.visible, data.presentation !== "hidden");
        }

        function test_summaryBubble() {
            const holder = createTemporaryObject(holderComponent, root);
            const summary = createTemporaryObject(summaryComponent, root, { messageId: "s1", content: "In short: **yes**.", readOut: holder });
            compare(findChild(summary, "summaryTitle").text, "AI Summary");
            verify(findChild(summary, "summaryText") !== null);
            verify(!findChild(summary, "summaryActions").visible, "no actions without hover");
            holder.setState(ReadOutHolder.Playing, "s1");
            verify(findChild(summary, "summaryActions").visible, "actions while being read");
            compare(findChild(summary, "summaryReadAloud").tooltip, "Stop reading");
            holder.setState(ReadOutHolder.Idle, "s1");
            compare(findChild(summary, "summaryReadAloud").tooltip, "Read summary");
            summary.expanded = false;
            tryVerify(() => findChild(summary, "summaryText") === null);
            verify(!findChild(summary, "summaryActions").visible, "collapsed shows only the header");
        }

        function test_summaryShimmerBands() {
            const loading = createTemporaryObject(loadingComponent, root);
            // The lower lines trail the first by their lag; the band stays within -w .. 2w.
            loading.shimmer = 1;
            compare(loading.bandX(300, 0), 150);
            compare(loading.bandX(120, 0.4), 0.6 * 120 - 60);
            loading.shimmer = -1;
            compare(loading.bandX(300, 0), -300);
            loading.shimmer = 2;
            compare(loading.bandX(180, 0.2), 1.8 * 180 - 90);
            compare(findChild(loading, "skeleton1").width, 180);
            compare(findChild(loading, "skeleton2").width, 120);
        }

        function test_summaryLoadingInTheList() {
            const model = createTemporaryObject(modelComponent, root);
            const view = createTemporaryObject(viewComponent, root, { model: model });
            model.setMessagesFromVariant([{ id: "a", role: "assistant", content: "Reply" }]);
            model.isGeneratingSummary = true;
            tryVerify(() => findChild(view.footerItem, "summaryLoading").item !== null);
            model.isGeneratingSummary = false;
            tryVerify(() => findChild(view.footerItem, "summaryLoading").item === null);
        }

        function test_linksAskFirstAndOnlyForWebAndMail_data() {
            return [
                { tag: "https", target: "https://example.com/a", dialog: true },
                { tag: "mailto", target: "mailto:someone@example.com", dialog: true },
                { tag: "file", target: "file:///etc/passwd", dialog: false },
                { tag: "own scheme", target: "zarn-app:/auth-callback?token=x", dialog: false },
                { tag: "javascript", target: "javascript:alert(1)", dialog: false },
            ];
        }

        function test_linksAskFirstAndOnlyForWebAndMail(data) {
            const widget = createTemporaryObject(markdownComponent, root, { text: "[link](" + data.target + ")" });
            const snack = createTemporaryObject(spyComponent, root, { target: widget, signalName: "snackBarRequested" });
            widget.tapLink(data.target);
            compare(widget.openDialog !== null, data.dialog);
            if (data.dialog) {
                compare(findChild(widget.openDialog, "linkTarget").text, data.target);
                // Cancel opens nothing.
                mouseClick(findChild(widget.openDialog, "cancelButton"));
                tryVerify(() => widget.openDialog === null);
                compare(snack.count, 0);
            } else {
                compare(snack.count, 1);
            }
        }

        function test_fittedWidthFollowsTheGrowingText() {
            failOnWarning(/Binding loop/);
            const holder = createTemporaryObject(fittedMarkdownComponent, root);
            const widget = holder.widget;
            widget.text = "Short";
            tryVerify(() => widget.width > 0 && widget.width < 200, 2000, "a short text takes little room");
            const narrow = widget.width;
            let text = "Short";
            for (let i = 0; i < 40; ++i) {
                text += " word" + i;
                widget.text = text;
            }
            tryCompare(widget, "width", 400, 2000, "a text that wraps takes all the room there is");
            verify(widget.width > narrow);
            widget.text = "Short again";
            tryVerify(() => widget.width < 200, 2000, "a text that shrinks gives the room back");
        }

        function test_streamedParagraphShowsItsWholeText() {
            // A growing paragraph keeps its text field and shows exactly what it holds, styled; a
            // selection in it survives plain words added at its end.
            const widget = createTemporaryObject(markdownComponent, root, { text: "Intro.\n\nThe answer" });
            tryVerify(() => findChild(widget, "blockText") !== null);
            compare(widget.blocks.count, 2);
            const fieldOf = () => {
                let last = null;
                const walk = item => {
                    for (let i = 0; i < item.children.length; ++i) {
                        if (item.children[i].objectName === "blockText")
                            last = item.children[i];
                        walk(item.children[i]);
                    }
                };
                walk(widget);
                return last;
            };
            const field = fieldOf();
            compare(field.getText(0, field.length), "The answer");
            field.select(0, 3);
            widget.text = "Intro.\n\nThe answer is";
            compare(field.getText(0, field.length), "The answer is");
            compare(field.selectedText, "The");
            widget.text = "Intro.\n\nThe answer is **42** here";
            compare(fieldOf(), field);
            compare(field.getText(0, field.length), "The answer is 42 here");
            widget.text = "Intro.\n\nThe answer is **42** here, and [more](https://example.com) follows";
            compare(field.getText(0, field.length), "The answer is 42 here, and more follows");
            verify(field.text.indexOf("font-weight") >= 0, "bold is styled");
            // The link takes the sheet's colour, which the writer gives the document as its default.
            verify(field.text.indexOf(widget.sheet.linkColor.toString()) >= 0, "the link is styled");
        }

        function test_markdownBlocksAndCodeCard() {
            const model = createTemporaryObject(modelComponent, root);
            const view = createTemporaryObject(viewComponent, root, { model: model });
            model.setMessagesFromVariant([{ id: "a", role: "assistant",
                content: "# Title\n\n- [x] done\n\n```sh\necho hi\n```\n\n| a | b |\n|---|--:|\n| 1 | 2 |" }]);
            tryVerify(() => view.itemAtIndex(0) && view.itemAtIndex(0).bubble);
            const markdown = findChild(view.itemAtIndex(0).bubble, "markdown");
            verify(markdown);
            compare(markdown.blocks.count, 4);
            tryVerify(() => findChild(markdown, "codeLabel") !== null);
            compare(findChild(markdown, "codeLabel").text, "Bash");
        }
    }
}
