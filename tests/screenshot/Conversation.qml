import QtQuick
import QtQuick.Controls
import Zarn

// A conversation with code, a table, a tool call (expanded, debug mode on), a summary and the
// summary placeholder, for the screenshot test.
ApplicationWindow {
    id: window
    width: 960
    height: 1000
    visible: true
    color: AppTheme.colors.surface
    LayoutMirroring.enabled: AppLocalizations.rightToLeft
    LayoutMirroring.childrenInherit: true

    MessageListModel { id: messages }
    ReadOutHolder { id: readOut }

    Rectangle {
        id: backdrop
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: AppTheme.colors.surface }
            GradientStop { position: 1; color: AppTheme.alpha(AppTheme.colors.primaryContainer, AppTheme.dark ? 0.25 : 0.45) }
        }
    }

    MessageListView {
        id: list
        objectName: "conversation"
        anchors.fill: parent
        model: messages
        readOut: readOut
        debugMode: true
    }

    function fill() {
        const now = new Date();
        const ago = minutes => new Date(now.getTime() - minutes * 60000);
        messages.setMessagesFromVariant([
            { id: "u1", role: "user", content: "Can you show me how to read a CSV file in Python and summarise the columns?", timestamp: ago(12) },
            { id: "a1", role: "assistant", timestamp: ago(11), toolCalls: [
                { name: "read_file", arguments: { path: "data/sales.csv", encoding: "utf-8" }, result: "region,units,price\nnorth,120,4.5\nsouth,80,5.0", isExecuting: false }
              ],
              content: "## Reading a CSV\n\nUse the standard `csv` module — no extra packages needed :rocket:\n\n"
                     + "```python\nimport csv\n\nwith open(\"data/sales.csv\", newline=\"\") as f:\n    rows = list(csv.DictReader(f))\n\ntotal = sum(int(r[\"units\"]) for r in rows)\nprint(f\"{len(rows)} rows, {total} units\")\n```\n\n"
                     + "| Column | Type | Example |\n|:-------|:----:|--------:|\n| region | text | north |\n| units | integer | 120 |\n| price | decimal | 4.50 |\n\n"
                     + "- [x] Open the file\n- [ ] Plot the totals\n\n> Tip: pass `newline=\"\"` so quoted line breaks survive.\n\nSee [the docs](https://docs.python.org/3/library/csv.html)." },
            { id: "t1", role: "tool", content: "Function results: read_file", timestamp: ago(11) },
            { id: "s1", role: "summary", timestamp: ago(10),
              content: "Python's **csv** module reads the file into dictionaries; the table lists the three columns and their types." },
            { id: "u2", role: "user", content: "Thanks! And with an error?", timestamp: ago(2) },
            { id: "a2", role: "assistant", content: "", error: "Rate limit exceeded. Please wait a moment.", timestamp: ago(1) },
        ]);
        messages.isGeneratingSummary = true;
    }

    // Opens every tool card on the page (their arguments and result show).
    function expandToolCards(item) {
        item = item || list.contentItem;
        if (item.objectName === "toolCard")
            item.expanded = true;
        for (let i = 0; i < item.children.length; ++i)
            expandToolCards(item.children[i]);
    }

    Component.onCompleted: fill()
}
