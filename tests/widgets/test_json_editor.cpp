// The JSON editor's logic: parsing and re-layout (any JSON value, member order kept), validation (syntax
// first, then the caller's check), the toolbar operations with their one change each, and the tree
// model with its edits reported once they pause.
#include "ui/json_editor_controller.h"
#include "ui/json_text.h"
#include "ui/json_tree_model.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QJSEngine>
#include <QSignalSpy>
#include <QTest>

using namespace zarn;

namespace {

// Finds the row whose key is `key` under `parent`.
QModelIndex childByKey(const JsonTreeModel& model, const QString& key, const QModelIndex& parent = {})
{
    // This scans the direct children of `parent` only, so a nested node is reached by a chain of
    // calls, one per level. The first match in row order wins.
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex at = model.index(row, 0, parent);
        if (at.data(JsonTreeModel::KeyRole).toString() == key)
            return at;
    }
    // A failed lookup gives an invalid index, whose data() is an empty QVariant, so idOf() turns
    // it into 0 instead of crashing. Passed on as a parent, it stands for the top level.
    return {};
}

// The model's edit calls take a node id, not an index. The id outlives value edits: treeDebounce()
// reads it once and uses it throughout.
int idOf(const QModelIndex& index) { return index.data(JsonTreeModel::NodeIdRole).toInt(); }

}  // namespace

// Each test builds its own controller or model, so the order of the tests does not matter. The
// clipboard is the exception, being shared by the whole application, which is why the tests that
// read it first write or clear it themselves.
class TestJsonEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("number") << "42" << true;
        QTest::newRow("negative exponent") << "-1.5e3" << true;
        QTest::newRow("string") << "\"x\"" << true;
        QTest::newRow("true") << "true" << true;
        QTest::newRow("null") << "null" << true;
        QTest::newRow("nested") << R"({"a":[1,{"b":[[],{}]}],"c":{"d":null}})" << true;
        QTest::newRow("surrounding space") << "  \n[1, 2]\t " << true;
        QTest::newRow("unicode") << QString::fromUtf8("{\"名\":\"é\"}") << true;
        QTest::newRow("unclosed object") << "{" << false;
        QTest::newRow("missing value") << R"({"a":})" << false;
        QTest::newRow("trailing comma") << "[1,]" << false;
        // The text starts with a complete value, so this row fails unless the parser also insists
        // that nothing but white space follows it.
        QTest::newRow("two documents") << "1 2" << false;
        QTest::newRow("single quotes") << "{'a':1}" << false;
        QTest::newRow("bad literal") << "nul" << false;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const json_text::ParseResult result = json_text::parse(text);
        // Value and error exclude each other: both checks compare with the same flag, so a result
        // with both or with neither fails.
        QCOMPARE(result.value.has_value(), valid);
        QCOMPARE(result.error.isEmpty(), valid);
        if (!valid) {
            // The readable part only, without the library's tag.
            QVERIFY2(!result.error.startsWith(QLatin1Char('[')), qPrintable(result.error));
            // Taking the tag off must not take the message with it: the words "parse error" have
            // to remain for the user to read.
            QVERIFY2(result.error.contains(QLatin1String("parse error")), qPrintable(result.error));
        }
    }

    void encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("indent");
        QTest::addColumn<QString>("expected");
        // "b" stands before "a" on purpose. A JSON object type that sorts its members would write
        // "a" first and fail the rows that use this sample.
        const QString sample = R"({"b":1,"a":[1,2]})";
        QTest::newRow("2 spaces, order kept") << sample << 2 << "{\n  \"b\": 1,\n  \"a\": [\n    1,\n    2\n  ]\n}";
        QTest::newRow("4 spaces") << sample << 4 << "{\n    \"b\": 1,\n    \"a\": [\n        1,\n        2\n    ]\n}";
        // An indent of -1 means one line with no white space at all, so the spread-out input must
        // come back as exactly the sample text.
        QTest::newRow("compact") << "{ \"b\" : 1 ,\n \"a\" : [ 1 , 2 ] }" << -1 << sample;
        QTest::newRow("empty containers stay on one line") << R"({"o":{},"a":[]})" << 2 << "{\n  \"o\": {},\n  \"a\": []\n}";
        QTest::newRow("scalar") << " \"x\" " << 2 << "\"x\"";
        QTest::newRow("unicode kept") << QString::fromUtf8("[\"é\"]") << -1 << QString::fromUtf8("[\"é\"]");
        QTest::newRow("object in array") << R"([{"z":true,"y":null}])" << 2
                                         << "[\n  {\n    \"z\": true,\n    \"y\": null\n  }\n]";
    }
    void encode()
    {
        QFETCH(QString, text);
        QFETCH(int, indent);
        QFETCH(QString, expected);
        const json_text::ParseResult parsed = json_text::parse(text);
        // QVERIFY leaves the function when it fails, so the dereference on the next line never
        // sees an empty optional.
        QVERIFY(parsed.value);
        QCOMPARE(json_text::encode(*parsed.value, indent), expected);
    }

    // The validatorCalls column pins the order of the checks: 0 where the text is blank or fails
    // to parse, 1 where the syntax is good and the caller's validator has its say.
    void validation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("errorStart");
        QTest::addColumn<int>("validatorCalls");
        // Blank text counts as valid although it is no JSON value, and the validator is not asked
        // about it.
        QTest::newRow("empty") << "" << true << "" << 0;
        QTest::newRow("white space") << "  \n\t" << true << "" << 0;
        // Only the start of this message is fixed; the parser's own words follow it.
        QTest::newRow("broken") << R"({"a":)" << false << "Invalid JSON: " << 0;
        QTest::newRow("accepted") << R"({"servers":{}})" << true << "" << 1;
        QTest::newRow("scalar accepted") << "7" << true << "" << 1;
        QTest::newRow("rejected by the caller") << R"({"reject":1})" << false << "Nope: reject" << 1;
    }
    void validation()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, errorStart);
        QFETCH(int, validatorCalls);
        JsonEditorController editor;
        int calls = 0;
        // An empty string from the validator means the text is accepted; any other string is the
        // error to show. The counter shows how often the editor asked.
        editor.setValidator([&calls](const QString& t) {
            ++calls;
            return t.contains(QLatin1String("reject")) ? QStringLiteral("Nope: reject") : QString();
        });
        // The spy is connected before begin(), as it would otherwise miss a signal sent while the
        // starting text is set.
        QSignalSpy changes(&editor, &JsonEditorController::jsonChanged);
        editor.begin(text);
        QCOMPARE(editor.valid(), valid);
        QCOMPARE(editor.errorMessage().isEmpty(), valid);
        if (!valid)
            QVERIFY2(editor.errorMessage().startsWith(errorStart), qPrintable(editor.errorMessage()));
        QCOMPARE(calls, validatorCalls);
        // The starting text is not a change.
        QCOMPARE(changes.count(), 0);
        // A message from the caller's validator must arrive word for word, without the "Invalid
        // JSON: " prefix that syntax errors get. Valid rows have an empty errorStart and skip
        // this.
        if (!errorStart.isEmpty() && errorStart != QLatin1String("Invalid JSON: "))
            QCOMPARE(editor.errorMessage(), errorStart);
    }

    // A validator written in script: its message wins; a throw rejects the text.
    void scriptValidator()
    {
        // Locals are destroyed in reverse order, so the engine outlives the editor, which keeps
        // the script function and calls it again at each edit below.
        QJSEngine engine;
        JsonEditorController editor;
        // The function covers the three outcomes: "1" gives the message "one", a text containing
        // "boom" throws, and everything else returns null, which has to count as accepted and not
        // as a message.
        editor.setValidator(engine.evaluate(QStringLiteral(
            "(function (t) { if (t.indexOf('boom') >= 0) throw new Error('bad'); return t === '1' ? 'one' : null })")));
        editor.begin(QStringLiteral("1"));
        QCOMPARE(editor.errorMessage(), QStringLiteral("one"));
        editor.editTyped(QStringLiteral("2"));
        QVERIFY(editor.valid());
        // The quotes make this a valid JSON string, so it passes the syntax check and reaches the
        // validator. The rejection therefore comes from the throw.
        editor.editTyped(QStringLiteral("\"boom\""));
        QVERIFY(!editor.valid());
        QVERIFY(editor.errorMessage().contains(QLatin1String("bad")));
    }

    // Only the first begin() sets the text. The second is ignored even though the first text is
    // broken and the second is valid, so a repeated call cannot overwrite what is being edited.
    void startsOnce()
    {
        JsonEditorController editor;
        editor.begin(QStringLiteral("{"));
        QVERIFY(!editor.valid());
        editor.begin(QStringLiteral("{}"));
        QCOMPARE(editor.text(), QStringLiteral("{"));
    }

    // The operation column holds the name of the controller's method, which relayout() calls by
    // that name.
    void relayout_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("notice");
        QTest::newRow("prettify") << "prettify" << "{\n  \"b\": 1,\n  \"a\": [\n    1,\n    2\n  ]\n}"
                                  << "JSON prettified with 2-space indentation";
        QTest::newRow("format") << "format" << "{\n    \"b\": 1,\n    \"a\": [\n        1,\n        2\n    ]\n}"
                                << "JSON formatted with 4-space indentation";
        QTest::newRow("minify") << "minify" << R"({"b":1,"a":[1,2]})" << "JSON minified (compact format)";
    }
    void relayout()
    {
        QFETCH(QString, operation);
        QFETCH(QString, expected);
        QFETCH(QString, notice);
        JsonEditorController editor;
        editor.begin(QStringLiteral("{ \"b\":1, \"a\":[1,2] }"));
        QSignalSpy changes(&editor, &JsonEditorController::jsonChanged);
        QSignalSpy field(&editor, &JsonEditorController::fieldReplaced);
        QSignalSpy notices(&editor, &JsonEditorController::notice);
        // The method is looked up by name at run time, so it has to stay a slot or be marked
        // Q_INVOKABLE. Nothing checks the returned bool: after a renaming the call does nothing
        // and the text comparison below fails. Within one thread the call is direct, so the
        // results are there when it returns.
        QMetaObject::invokeMethod(&editor, operation.toLatin1().constData());
        QCOMPARE(editor.text(), expected);
        // One operation makes one change, carrying the new text, and one fieldReplaced, since this
        // text did not come from typing.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toString(), expected);
        QCOMPARE(field.count(), 1);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), notice);
        // The second argument of notice marks an error: false here, true in
        // relayoutOfBrokenOrBlankText(). The third differs too, 2000 here and 3000 there.
        QCOMPARE(notices.at(0).at(1).toBool(), false);
        QCOMPARE(notices.at(0).at(2).toInt(), 2000);
    }

    // The prefix names the operation that failed. Only the start is compared, because the parser's
    // message comes after it.
    void relayoutOfBrokenOrBlankText_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("prettify") << "prettify" << "Cannot prettify invalid JSON: ";
        QTest::newRow("format") << "format" << "Cannot format invalid JSON: ";
        QTest::newRow("minify") << "minify" << "Cannot minify invalid JSON: ";
    }
    void relayoutOfBrokenOrBlankText()
    {
        QFETCH(QString, operation);
        QFETCH(QString, prefix);
        JsonEditorController editor;
        editor.begin(QStringLiteral("[1,"));
        QSignalSpy changes(&editor, &JsonEditorController::jsonChanged);
        QSignalSpy notices(&editor, &JsonEditorController::notice);
        QMetaObject::invokeMethod(&editor, operation.toLatin1().constData());
        // A failed operation must leave the user's text exactly as it was and report no change;
        // the notice is its one effect.
        QCOMPARE(editor.text(), QStringLiteral("[1,"));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(notices.count(), 1);
        QVERIFY(notices.at(0).at(0).toString().startsWith(prefix));
        QCOMPARE(notices.at(0).at(1).toBool(), true);
        QCOMPARE(notices.at(0).at(2).toInt(), 3000);

        // Blank text: nothing at all.
        editor.editTyped(QStringLiteral("   "));
        // The editTyped() call above reports a change of its own, so both spies are emptied to
        // count the operation alone.
        changes.clear();
        notices.clear();
        QMetaObject::invokeMethod(&editor, operation.toLatin1().constData());
        QCOMPARE(editor.text(), QStringLiteral("   "));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(notices.count(), 0);
    }

    // Typed text is reported with jsonChanged but without fieldReplaced, because the field already
    // shows it; writing it back could disturb the cursor. Broken text is reported as well: "{" and
    // "{}" make two changes.
    void typingLeavesTheField()
    {
        JsonEditorController editor;
        editor.begin({});
        QSignalSpy changes(&editor, &JsonEditorController::jsonChanged);
        QSignalSpy field(&editor, &JsonEditorController::fieldReplaced);
        editor.editTyped(QStringLiteral("{"));
        editor.editTyped(QStringLiteral("{}"));
        QCOMPARE(changes.count(), 2);
        QCOMPARE(field.count(), 0);
        QVERIFY(editor.valid());
    }

    // The copy is the text as it stands, not a new layout of it: the spaces after the commas
    // survive.
    void copyTakesTheWholeText()
    {
        JsonEditorController editor;
        editor.begin(QStringLiteral("[1, 2, 3]"));
        QSignalSpy notices(&editor, &JsonEditorController::notice);
        editor.copyToClipboard();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("[1, 2, 3]"));
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("JSON copied to clipboard"));
    }

    // Paste, a template and Clear replace the whole text, also a broken one, with exactly one change.
    void replacements_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected");
        QTest::newRow("paste") << "paste" << R"({"pasted":true})";
        QTest::newRow("template") << "template" << R"({"servers":{}})";
        QTest::newRow("clear") << "clear" << "";
    }
    void replacements()
    {
        QFETCH(QString, action);
        QFETCH(QString, expected);
        JsonEditorController editor;
        editor.begin(QStringLiteral("{broken"));
        QSignalSpy changes(&editor, &JsonEditorController::jsonChanged);
        QSignalSpy field(&editor, &JsonEditorController::fieldReplaced);
        if (action == QLatin1String("paste")) {
            // The clipboard is filled here and not left to an earlier test, so the row also passes
            // when run alone.
            QGuiApplication::clipboard()->setText(expected);
            editor.pasteFromClipboard();
        } else if (action == QLatin1String("template")) {
            editor.applyTemplate(expected);
        } else {
            // This branch takes every action name the two checks above do not know, so a new row
            // in the data needs its own branch or it will test clear().
            editor.clear();
        }
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toString(), expected);
        QCOMPARE(field.count(), 1);
        QCOMPARE(editor.text(), expected);
        // The starting text was broken, so this shows that the new text is checked again and the
        // old error goes. After clear() the text is empty, which is valid too, while hasText()
        // turns false.
        QVERIFY(editor.valid());
        QVERIFY(editor.errorMessage().isEmpty());
        QCOMPARE(editor.hasText(), !expected.isEmpty());
    }

    // Without this rule, pasting from an empty clipboard would wipe the text. The document stays,
    // and no notice appears.
    void pasteOfAnEmptyClipboardDoesNothing()
    {
        JsonEditorController editor;
        editor.begin(QStringLiteral("[]"));
        QGuiApplication::clipboard()->clear();
        QSignalSpy changes(&editor, &JsonEditorController::jsonChanged);
        QSignalSpy notices(&editor, &JsonEditorController::notice);
        editor.pasteFromClipboard();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(notices.count(), 0);
        QCOMPARE(editor.text(), QStringLiteral("[]"));
    }

    // Each list holds one entry per top-level row, in row order, so the three lists of a test row
    // have the same length.
    void treeRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("kinds");
        // A document that is a single scalar still gets a row, with an empty key, so that it can
        // be shown.
        QTest::newRow("number") << "42" << QStringList{""} << QStringList{"42"} << QStringList{"number"};
        // Strings appear without their quotes. The kind tells a string from a number or literal
        // that looks the same.
        QTest::newRow("string") << "\"hi\"" << QStringList{""} << QStringList{"hi"} << QStringList{"string"};
        QTest::newRow("null") << "null" << QStringList{""} << QStringList{"null"} << QStringList{"null"};
        QTest::newRow("member order kept") << R"({"z":1,"a":"x","m":false})" << QStringList{"z", "a", "m"}
                                           << QStringList{"1", "x", "false"}
                                           << QStringList{"number", "string", "boolean"};
        // Elements have their position in brackets as key, and a container shows its size as
        // value, with the word in the singular for one: "[1 item]" but "[0 items]".
        QTest::newRow("array") << R"([[1],{"k":2},[]])" << QStringList{"[0]", "[1]", "[2]"}
                               << QStringList{"[1 item]", "{1 member}", "[0 items]"}
                               << QStringList{"array", "object", "array"};
    }
    void treeRows()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, values);
        QFETCH(QStringList, kinds);
        JsonTreeModel model;
        // The tester follows the model's signals and checks that rows, parents and indexes agree,
        // reporting a breach as a test failure. It is created before setDocument() so that it sees
        // this change as well.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The optional is dereferenced unchecked, so the rows of treeRows_data() must all be valid
        // JSON.
        model.setDocument(*json_text::parse(text).value);
        QStringList gotKeys, gotValues, gotKinds;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex at = model.index(row, 0);
            gotKeys << at.data(JsonTreeModel::KeyRole).toString();
            gotValues << at.data(JsonTreeModel::ValueRole).toString();
            gotKinds << at.data(JsonTreeModel::KindRole).toString();
        }
        QCOMPARE(gotKeys, keys);
        QCOMPARE(gotValues, values);
        QCOMPARE(gotKinds, kinds);
        // Back to the same document, order included.
        QCOMPARE(json_text::encode(model.document(), -1), json_text::encode(*json_text::parse(text).value, -1));
    }

    void treeNesting()
    {
        JsonTreeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setDocument(*json_text::parse(R"({"servers":{"b":{"args":["x","y"]},"a":{}},"inputs":[],"other":{}})").value);
        const QModelIndex servers = childByKey(model, QStringLiteral("servers"));
        // Of the top-level rows here, "servers" and "inputs" start open and "other" does not.
        // Being empty is not what decides it, as "inputs" is empty too. The nested "b" also starts
        // closed.
        QVERIFY(model.startsExpandedAt(servers));
        QVERIFY(model.startsExpandedAt(childByKey(model, QStringLiteral("inputs"))));
        QVERIFY(!model.startsExpandedAt(childByKey(model, QStringLiteral("other"))));
        QCOMPARE(model.rowCount(servers), 2);
        const QModelIndex b = childByKey(model, QStringLiteral("b"), servers);
        // "b" comes first in the document, so it has row 0; with sorted members it would have row
        // 1.
        QCOMPARE(b.row(), 0);
        QVERIFY(!model.startsExpandedAt(b));
        const QModelIndex args = childByKey(model, QStringLiteral("args"), b);
        QCOMPARE(model.rowCount(args), 2);
        // Going down to a child and back up must lead to the same index, here four levels deep.
        // Views rely on this to find their way in a tree.
        QCOMPARE(model.parent(model.index(1, 0, args)), args);
        QCOMPARE(model.index(1, 0, args).data(JsonTreeModel::ValueRole).toString(), QStringLiteral("y"));
    }

    void treeEdits()
    {
        JsonTreeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setDocument(*json_text::parse(R"({"n":1,"s":"a","list":[10,20,30],"k":true})").value);
        // A string stays a string; other scalars take the text as JSON, or become a string.
        QVERIFY(model.setValueText(idOf(childByKey(model, QStringLiteral("s"))), QStringLiteral("42")));
        QVERIFY(model.setValueText(idOf(childByKey(model, QStringLiteral("n"))), QStringLiteral("2.5")));
        QVERIFY(model.setValueText(idOf(childByKey(model, QStringLiteral("k"))), QStringLiteral("not json")));
        // An array has no scalar text to replace, so the call is refused and the list keeps its
        // elements.
        QVERIFY(!model.setValueText(idOf(childByKey(model, QStringLiteral("list"))), QStringLiteral("1")));
        // Renaming to a taken or empty key is refused; order stays.
        QVERIFY(!model.renameKey(idOf(childByKey(model, QStringLiteral("n"))), QStringLiteral("s")));
        QVERIFY(!model.renameKey(idOf(childByKey(model, QStringLiteral("n"))), QString()));
        QVERIFY(model.renameKey(idOf(childByKey(model, QStringLiteral("n"))), QStringLiteral("num")));
        // Removing an element renumbers the rest.
        const QModelIndex list = childByKey(model, QStringLiteral("list"));
        // Removing 10 moves 20 to row 0, where it takes the key "[0]". The plain index `list`
        // stays usable afterwards because the change is among its children, not its siblings.
        QVERIFY(model.removeNode(idOf(model.index(0, 0, list))));
        QCOMPARE(model.index(0, 0, list).data(JsonTreeModel::KeyRole).toString(), QStringLiteral("[0]"));
        // The parent's own text depends on its children, so it has to follow the removal from 3
        // items to 2.
        QCOMPARE(list.data(JsonTreeModel::ValueRole).toString(), QStringLiteral("[2 items]"));
        // An id that belongs to no node is refused with false.
        QVERIFY(!model.removeNode(12345));
        // The whole outcome in one text: "n" became "num" at its old place, "s" holds the string
        // "42" and not a number, and "k" turned from a boolean into a string.
        QCOMPARE(json_text::encode(model.document(), -1),
                 QStringLiteral(R"({"num":2.5,"s":"42","list":[20,30],"k":"not json"})"));
    }

    // Edits are reported once they pause; a new document drops an edit not yet reported.
    void treeDebounce()
    {
        JsonTreeModel model;
        model.setEditDelay(60);
        model.setDocument(*json_text::parse(R"({"a":1})").value);
        QSignalSpy reported(&model, &JsonTreeModel::documentEdited);
        const int a = idOf(childByKey(model, QStringLiteral("a")));
        // Four edits 20 ms apart take about 80 ms, longer than the delay of 60. A delay counted
        // from the first edit would have run out inside the loop, so the 0 below shows that each
        // edit starts it anew.
        for (int i = 2; i < 6; ++i) {
            model.setValueText(a, QString::number(i));
            QTest::qWait(20);
        }
        QCOMPARE(reported.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, 2000);
        // Waiting twice the delay shows that the four edits gave one report and that no late one
        // follows.
        QTest::qWait(120);
        QCOMPARE(reported.count(), 1);

        // A caller about to read the text takes a pending edit at once.
        model.setValueText(a, QStringLiteral("7"));
        // flushEdits() reports before it returns, so the count is checked without waiting. It must
        // also cancel the running delay, or the same edit would be reported again during the wait
        // below.
        model.flushEdits();
        QCOMPARE(reported.count(), 2);
        QCOMPARE(model.document(), Json::parse(R"({"a":7})"));
        QTest::qWait(120);
        QCOMPARE(reported.count(), 2);
        // With no edit pending, a flush reports nothing, so a caller may flush at any time before
        // reading.
        model.flushEdits();
        QCOMPARE(reported.count(), 2);

        // This edit is still pending when the next line replaces the document. Reporting it later
        // would announce a change to a document that is gone.
        model.setValueText(a, QStringLiteral("9"));
        model.setDocument(Json::array());
        QTest::qWait(150);
        QCOMPARE(reported.count(), 2);
    }

    // A tree edit reaches the caller as JSON text that parses again; the tree is not rebuilt for it.
    void treeEditReachesTheCaller()
    {
        JsonEditorController editor;
        editor.treeModel()->setEditDelay(30);
        editor.begin(QStringLiteral(R"({"servers":{"x":{"command":"node"}}})"));
        editor.setTreeMode(true);
        JsonTreeModel* model = editor.treeModel();
        const QModelIndex servers = childByKey(*model, QStringLiteral("servers"));
        // The inner lookup finds "x" under "servers", and the outer one finds "command" under "x".
        // The check below matters because a miss would otherwise only show up as a refused edit.
        const QModelIndex command = childByKey(*model, QStringLiteral("command"), childByKey(*model, QStringLiteral("x"), servers));
        QVERIFY(command.isValid());
        // Both spies start after the setup, so filling the tree does not count as a change or a
        // reset.
        QSignalSpy changes(&editor, &JsonEditorController::jsonChanged);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QVERIFY(model->setValueText(idOf(command), QStringLiteral("npx")));
        // The second edit follows within the delay, so both reach the caller in a single
        // jsonChanged whose text holds the new value and the new key.
        QVERIFY(model->renameKey(idOf(childByKey(*model, QStringLiteral("x"), servers)), QStringLiteral("y")));
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 2000);
        const QString text = changes.at(0).at(0).toString();
        const json_text::ParseResult parsed = json_text::parse(text);
        QVERIFY2(parsed.value, qPrintable(text));
        QCOMPARE(json_text::encode(*parsed.value, -1), QStringLiteral(R"({"servers":{"y":{"command":"npx"}}})"));
        QCOMPARE(editor.text(), text);
        // The new text came from the tree itself. Loading it back would reset the model, and a
        // reset makes views drop state such as open branches.
        QCOMPARE(resets.count(), 0);

        // A template in tree mode shows in the tree at once.
        editor.applyTemplate(QStringLiteral(R"({"inputs":[]})"));
        // There is no wait before this check: the tree is reloaded inside applyTemplate(), and
        // once only.
        QCOMPARE(resets.count(), 1);
        QVERIFY(childByKey(*model, QStringLiteral("inputs")).isValid());
    }
};

// The clipboard tests need a GUI application object, which this macro creates and
// QTEST_GUILESS_MAIN would not.
QTEST_MAIN(TestJsonEditor)
#include "test_json_editor.moc"
