import QtQuick
import QtTest
import Zarn
import ZarnTest.Peers

// The resource picker opened from the input, against the npm reference MCP server: it lists the
// server's resources, searches them, and the chosen one joins the text as a markdown link.
Item {
    id: root
    width: 800
    height: 600

    Component { id: inputComponent; ModernChatInput { width: 800; y: 400 } }
    Component { id: spyComponent; SignalSpy {} }

    TestCase {
        name: "ResourcePicker"
        when: windowShown

        function openPicker(input) {
            mouseClick(findChild(input, "attachButton"));
            tryVerify(() => input.resourcePicker && input.resourcePicker.opened);
            const picker = input.resourcePicker;
            tryVerify(() => !picker.resources.loading, 10000);
            return picker;
        }

        function search(picker, text) {
            const field = findChild(picker.contentItem, "searchField");
            field.text = text;
        }

        function cardCount(picker) {
            const list = findChild(picker.contentItem, "resourceList");
            return list.visible ? list.count : 0;
        }

        function chooseFirst(picker) {
            const list = findChild(picker.contentItem, "resourceList");
            tryVerify(() => list.itemAtIndex(0));
            mouseClick(list.itemAtIndex(0));
        }

        function test_attach_data() {
            const link = "\n\nContext: [architecture.md](demo://resource/static/document/architecture.md)";
            return [
                { tag: "empty field", text: "", query: "ARCHITECTURE", expected: "Analyze this resource:" + link },
                { tag: "by URI, text kept", text: "Explain this ", query: "document/Architecture", expected: "Explain this " + link },
            ];
        }

        function test_attach(data) {
            const input = createTemporaryObject(inputComponent, root);
            const sends = createTemporaryObject(spyComponent, root, { target: input, signalName: "send" });
            input.textField.text = data.text;
            const picker = openPicker(input);
            verify(cardCount(picker) > 1);
            compare(cardCount(picker), picker.resources.totalCount);
            search(picker, data.query);
            compare(cardCount(picker), 1);
            chooseFirst(picker);
            tryCompare(input, "resourcePicker", null);
            compare(input.text, data.expected);
            compare(input.textField.cursorPosition, input.text.length);
            compare(findChild(input, "primaryButton").iconName, "arrow_upward");
            compare(sends.count, 0, "nothing is sent");
        }

        function test_noMatchThenClear() {
            const input = createTemporaryObject(inputComponent, root);
            const picker = openPicker(input);
            const all = cardCount(picker);
            search(picker, "no such resource");
            compare(cardCount(picker), 0);
            compare(findChild(picker.contentItem, "emptyText").text, "No matching resources");
            search(picker, "");
            compare(cardCount(picker), all);
            mouseClick(findChild(picker.contentItem, "closeButton"));
            tryCompare(input, "resourcePicker", null);
            compare(input.text, "", "closing without a choice changes nothing");
        }

        function test_escapeGivesNothing() {
            const input = createTemporaryObject(inputComponent, root);
            input.textField.text = "Keep me";
            openPicker(input);
            keyClick(Qt.Key_Escape);
            tryCompare(input, "resourcePicker", null);
            compare(input.text, "Keep me");
        }

        function test_noServers() {
            const input = createTemporaryObject(inputComponent, root, { mcpService: EmptyMcpService });
            const picker = openPicker(input);
            compare(cardCount(picker), 0);
            compare(findChild(picker.contentItem, "emptyText").text, "No resources found from connected servers");
            mouseClick(findChild(picker.contentItem, "closeButton"));
            tryCompare(input, "resourcePicker", null);
        }
    }
}
