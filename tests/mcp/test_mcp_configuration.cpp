/*
 * Checks how MCP configuration text is read into servers and inputs, how it is written back as
 * JSON, and how ${input:id} placeholders inside a server entry are found and replaced. Two helpers
 * carry much of the work: readError turns a failed read into its message, and only unwraps a
 * document that holds a single server. A slot ending in _data fills a table, and Qt Test then runs
 * the slot of the same name once per row. The class has no fields and each slot builds its own
 * documents, so the slots do not depend on the order they run in.
 */
#include "core/models/mcp_configuration.h"

#include <QTest>

using namespace zarn;

namespace {

// Gives the message of a failed read, or a marker when the read succeeds, so an unexpected success
// shows up as an ordinary mismatch against the expected text.
QString readError(const QString& text)
{
    try {
        // The result is dropped on purpose: what counts is whether the call throws.
        McpConfiguration::fromJsonString(text);
    } catch (const McpConfigurationException& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// Precondition: the text yields exactly one server. The entry is returned by value because the
// configuration that holds it ends with this function.
McpServerConfig only(const QString& text)
{
    const McpConfiguration configuration = McpConfiguration::fromJsonString(text);
    Q_ASSERT(configuration.servers.size() == 1);
    return configuration.servers.front();
}

}  // namespace

// Test data holds raw string literals, which moc cannot read: it sees only the declarations.
class TestMcpConfiguration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readerErrors_data();
    void readerErrors();
    void readsAndNormalises();
    void serversOfOnlyNonObjectsAreNoError();
    void writerKeepsOrderAndWrittenForms();
    void duplicateIdsReplaceAtFirstPosition();
    void copyWithSharesRawAndWritesName();
    void placeholders();
    void placeholderScanning_data();
    void placeholderScanning();
    void missingInputsReportedOnceInFirstSeenOrder();
    void supportedDependsOnType();
};

#ifndef Q_MOC_RUN

// A row names a document and the message it must produce. Apart from rows about the document
// itself, the server or input under test is the sole faulty one unless the row says otherwise, so
// the message can be tied to one cause.
void TestMcpConfiguration::readerErrors_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("message");  // a trailing "*" matches any rest
    // Broken JSON gets its own prefix; valid JSON with unacceptable content gets this one.
    const QString failed = QStringLiteral("Failed to parse configuration: ");

    // The star leaves the parser's own wording open, so the row fixes just the prefix.
    QTest::newRow("syntax") << R"({"servers": )" << "Invalid JSON: *";
    QTest::newRow("top-level array") << R"([1])" << failed + "the configuration must be a JSON object, not an array";
    // A missing key, an empty object and a value of the wrong kind are all expected to end in the
    // same message.
    QTest::newRow("no servers") << R"({})" << failed + "Configuration must include at least one server.";
    QTest::newRow("empty servers") << R"({"servers": {}})" << failed + "Configuration must include at least one server.";
    QTest::newRow("servers not object") << R"({"servers": []})" << failed + "Configuration must include at least one server.";
    // Blanks count as empty here, yet the id " a " in readsAndNormalises keeps its spaces:
    // trimming serves the check and does not alter the stored id.
    QTest::newRow("blank id") << R"({"servers": {"  ": {"type": "stdio", "command": "x"}}})"
                              << failed + "Server ID cannot be empty.";
    QTest::newRow("no transport") << R"({"servers": {"a": {"command": "x"}}})"
                                  << failed + R"(Server "a" is missing a "transport" or "type" field.)";
    // An empty "transport" still takes precedence over "type", so the valid "stdio" is not used. A
    // null one, in the next row, counts as absent and lets "type" decide.
    QTest::newRow("blank transport does not fall back") << R"({"servers": {"a": {"transport": "", "type": "stdio", "command": "x"}}})"
                                                        << failed + R"(Server "a" is missing a "transport" or "type" field.)";
    QTest::newRow("null transport falls back") << R"({"servers": {"a": {"transport": null, "type": "websocket"}}})"
                                               << failed + R"(Unsupported transport type "websocket". Supported types: stdio, sse, http.)";
    // The message quotes the value as written, with its leading space and capitals, and not the
    // normalised form used for matching.
    QTest::newRow("unsupported as written") << R"({"servers": {"a": {"transport": " WebSocket"}}})"
                                            << failed + R"(Unsupported transport type " WebSocket". Supported types: stdio, sse, http.)";
    // "pipe" is another spelling of stdio, so the message names the normalised type. The rows
    // below do the same with "eventsource" for sse and "rest" for http.
    QTest::newRow("stdio without command") << R"({"servers": {"a": {"type": "pipe", "command": "  "}}})"
                                           << failed + R"(Server "a" with stdio transport requires a non-empty "command" field.)";
    // This type is accepted although the list of supported types in the messages above leaves it
    // out.
    QTest::newRow("isolate without command") << R"({"servers": {"a": {"type": "bundled_isolate"}}})"
                                             << failed + R"(Server "a" with bundled_isolate transport requires a non-empty "command" field.)";
    QTest::newRow("sse without url") << R"({"servers": {"a": {"type": "eventsource"}}})"
                                     << failed + R"(Server "a" with sse transport requires a non-empty "url" field.)";
    QTest::newRow("http blank url") << R"({"servers": {"a": {"type": "rest", "url": " "}}})"
                                    << failed + R"(Server "a" with http transport requires a non-empty "url" field.)";
    QTest::newRow("ftp url") << R"({"servers": {"a": {"type": "http", "url": "ftp://host"}}})"
                             << failed + R"(Server "a" has invalid URL "ftp://host". Must start with http:// or https://)";
    QTest::newRow("relative url") << R"({"servers": {"a": {"type": "http", "url": "host/mcp"}}})"
                                  << failed + R"(Server "a" has invalid URL "host/mcp". Must start with http:// or https://)";
    // Fields of the wrong JSON type are refused and not converted, unlike the elements of "args"
    // and the values in "env", which are turned into text.
    QTest::newRow("enabled not bool") << R"({"servers": {"a": {"type": "stdio", "command": "x", "enabled": "yes"}}})"
                                      << failed + R"("enabled" must be a boolean, not a string)";
    QTest::newRow("args not list") << R"({"servers": {"a": {"type": "stdio", "command": "x", "args": "x"}}})"
                                   << failed + R"("args" must be an array, not a string)";
    QTest::newRow("command number") << R"({"servers": {"a": {"type": "stdio", "command": 5}}})"
                                    << failed + R"("command" must be a string, not a number)";
    QTest::newRow("url number") << R"({"servers": {"a": {"type": "http", "url": 3}}})"
                                << failed + R"("url" must be a string, not a number)";
    QTest::newRow("version not text") << R"({"servers": {"a": {"type": "stdio", "command": "x", "version": 1}}})"
                                      << failed + R"("version" must be a string, not a number)";
    // The server is valid, which leaves the input as the one thing to complain about.
    QTest::newRow("input without id") << R"({"servers": {"a": {"type": "stdio", "command": "x"}}, "inputs": [{"type": "string"}]})"
                                      << failed + R"(Every input must include a non-empty "id".)";
    // A space inside the id is an error, while spaces around it are trimmed: " api-key " reads as
    // "api-key".
    QTest::newRow("input id with space") << R"({"servers": {"a": {"type": "stdio", "command": "x"}}, "inputs": [{"id": "Api Key"}]})"
                                         << failed + R"(Input ID "Api Key" cannot contain spaces. Use hyphens or underscores instead.)";
    // Input types are matched with their case, unlike transports, where "PIPE" is accepted.
    QTest::newRow("input type case") << R"({"servers": {"a": {"type": "stdio", "command": "x"}}, "inputs": [{"id": "k", "type": "Password"}]})"
                                     << failed + R"(Input "k" has invalid type "Password". Valid types: string, password, number, boolean.)";
    // An empty type is an error, but a missing one becomes "string", as the writer test shows.
    QTest::newRow("input empty type") << R"({"servers": {"a": {"type": "stdio", "command": "x"}}, "inputs": [{"id": "k", "type": ""}]})"
                                      << failed + R"(Input "k" has invalid type "". Valid types: string, password, number, boolean.)";
    // Both servers are faulty; the message for "a" shows that the first in document order is the
    // one reported.
    QTest::newRow("first failing entry ends reading") << R"({"servers": {"a": {"type": "x"}, "b": {}}})"
                                                      << failed + R"(Unsupported transport type "x". Supported types: stdio, sse, http.)";
}

void TestMcpConfiguration::readerErrors()
{
    QFETCH(QString, document);
    QFETCH(QString, message);
    const QString actual = readError(document);
    // Dropping the star leaves the prefix to compare, and the actual text is printed on failure
    // since QVERIFY2 would not show it by itself.
    if (message.endsWith(QLatin1Char('*')))
        QVERIFY2(actual.startsWith(message.chopped(1)), qPrintable(actual));
    else
        QCOMPARE(actual, message);
}

void TestMcpConfiguration::readsAndNormalises()
{
    // Four entries stand under "servers", but the number 3 is not an object and is skipped, which
    // leaves three. The string among the inputs is skipped likewise.
    const McpConfiguration configuration = McpConfiguration::fromJsonString(QStringLiteral(R"({
        "servers": {
            " a ": {"transport": "Streamable-HTTP ", "url": "HTTPS://host/mcp", "headers": {"X": 1, "Y": null}},
            "skipped": 3,
            "b": {"type": "stdin", "command": "node", "args": [1, true, null, "x", 1.5, {"k": 1}],
                  "env": {"A": null, "B": 2}, "environment": {"C": "ignored"}, "cwd": "/tmp", "enabled": false},
            "c": {"type": "bundled_isolate", "command": "zarn-thinking", "env": null, "environment": {"C": "3"}}
        },
        "inputs": [{"id": " api-key ", "type": "password"}, "skipped", {"id": "n", "type": " number ", "password": false, "description": "d"}],
        "other": true
    })"));
    QCOMPARE(configuration.servers.size(), size_t(3));
    const McpServerConfig& a = configuration.servers[0];
    QCOMPARE(a.id(), QStringLiteral(" a "));
    // "Streamable-HTTP " is trimmed, lowercased and then mapped to http.
    QCOMPARE(a.type(), QStringLiteral("http"));
    QCOMPARE(a.name(), QStringLiteral(" a "));
    QVERIFY(a.isSupported());
    // Header values become text: 1 gives "1" and null gives an empty string.
    QCOMPARE(a.headers(), (OrderedTextMap{{QStringLiteral("X"), QStringLiteral("1")}, {QStringLiteral("Y"), QString()}}));

    const McpServerConfig& b = configuration.servers[1];
    QCOMPARE(b.type(), QStringLiteral("stdio"));
    // In a list null becomes the word "null", not the empty string it gives in headers and env. A
    // nested object becomes its compact JSON.
    QCOMPARE(*b.args(), (QStringList{QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("null"), QStringLiteral("x"),
                                     QStringLiteral("1.5"), QStringLiteral(R"({"k":1})")}));
    // "env" wins over "environment" when both are given, so C is absent here.
    QCOMPARE(b.env(), (OrderedTextMap{{QStringLiteral("A"), QString()}, {QStringLiteral("B"), QStringLiteral("2")}}));
    QCOMPARE(*b.workingDirectory(), QStringLiteral("/tmp"));
    QVERIFY(!b.enabled());

    const McpServerConfig& c = configuration.servers[2];
    // A null "env" counts as absent, so "environment" is read instead.
    QCOMPARE(c.env(), (OrderedTextMap{{QStringLiteral("C"), QStringLiteral("3")}}));

    QCOMPARE(configuration.inputs.size(), size_t(2));
    // The document sets no password flag for this input; the type "password" turns it on.
    QCOMPARE(configuration.inputs[0], (McpInputConfig{QStringLiteral("api-key"), QStringLiteral("password"), std::nullopt, true}));
    QCOMPARE(configuration.inputs[1], (McpInputConfig{QStringLiteral("n"), QStringLiteral("number"), QStringLiteral("d"), false}));
}

void TestMcpConfiguration::serversOfOnlyNonObjectsAreNoError()
{
    // Unlike an empty "servers" object, which is an error, one whose entries are all skipped reads
    // as an empty configuration.
    const McpConfiguration configuration = McpConfiguration::fromJsonString(QStringLiteral(R"({"servers": {"a": 1, "b": "x"}})"));
    QVERIFY(configuration.servers.empty());
    QVERIFY(configuration.inputs.empty());
}

void TestMcpConfiguration::writerKeepsOrderAndWrittenForms()
{
    const QString text = QStringLiteral(R"({"servers": {"s": {"type": "sse", "url": "http://h/sse", "x": 1},
        "t": {"transport": "PIPE", "command": "c", "enabled": false, "n": 1.0}},
        "inputs": [{"id": "k", "description": "d"}], "ignored": 1})");
    const McpConfiguration configuration = McpConfiguration::fromJsonString(text);
    // Written forms survive: the key "type" or "transport", the spelling "PIPE", unknown keys and
    // 1.0. A missing "enabled" is added at the end, an existing one keeps its place, and the
    // unknown top-level key is dropped. Input defaults are written out.
    const std::string expected =
        R"({"servers":{"s":{"type":"sse","url":"http://h/sse","x":1,"enabled":true},"t":{"transport":"PIPE","command":"c","enabled":false,"n":1.0}},"inputs":[{"id":"k","type":"string","description":"d","password":false}]})";
    // Comparing dumped text instead of values makes key order part of the check.
    QCOMPARE(configuration.toJson().dump(), expected);
    // Round trip: what is written reads back to the same document.
    QCOMPARE(McpConfiguration::fromJsonString(configuration.toJsonText()).toJson().dump(), expected);
    QVERIFY(configuration.toJsonText().startsWith(QLatin1String("{\n  \"servers\": {\n    \"s\": {")));
}

void TestMcpConfiguration::duplicateIdsReplaceAtFirstPosition()
{
    auto raw1 = std::make_shared<Json>(Json::parse(R"({"type":"stdio","command":"one"})"));
    auto raw2 = std::make_shared<Json>(Json::parse(R"({"type":"stdio","command":"two"})"));
    auto raw3 = std::make_shared<Json>(Json::parse(R"({"type":"stdio","command":"three"})"));
    // The list is built directly because a parsed JSON object holds one value per key and could
    // not carry "a" twice. The later "a" replaces the content but keeps the earlier place: "two"
    // comes out before "three".
    McpConfiguration configuration({McpServerConfig(QStringLiteral("a"), QStringLiteral("stdio"), raw1),
                                    McpServerConfig(QStringLiteral("b"), QStringLiteral("stdio"), raw3),
                                    McpServerConfig(QStringLiteral("a"), QStringLiteral("stdio"), raw2)},
                                   {});
    const std::string expected =
        R"({"servers":{"a":{"type":"stdio","command":"two","enabled":true},"b":{"type":"stdio","command":"three","enabled":true}},"inputs":[]})";
    QCOMPARE(configuration.toJson().dump(), expected);
}

void TestMcpConfiguration::copyWithSharesRawAndWritesName()
{
    const McpServerConfig entry = only(QStringLiteral(R"({"servers": {"id1": {"type": "stdio", "command": "x"}}})"));
    const McpServerConfig copy = entry.copyWith(false);
    QVERIFY(!copy.enabled());
    QVERIFY(entry.enabled());
    // The enabled flags differ while the raw JSON is shared, so the flag has to be kept outside it
    // and laid over it by toJson.
    QCOMPARE(copy.sharedRaw(), entry.sharedRaw());
    // The document gives no name, yet the original's raw JSON now holds the id under "name". A
    // write to the shared object is visible through both entries.
    QCOMPARE(entry.raw()["name"].get<std::string>(), std::string("id1"));
    QCOMPARE(copy.toJson()["enabled"].get<bool>(), false);
}

void TestMcpConfiguration::placeholders()
{
    const McpServerConfig entry = only(QStringLiteral(R"({"servers": {"s": {"type": "stdio", "command": "${input:cmd}",
        "headers": {"Authorization": "Bearer ${input:t}"}, "env": {"E": "${input:e}"},
        "args": ["${input:t}", "--key=${input:k}", "${input:}", "${input:a.b}"]}}})"));
    // Ids are listed from headers, env and args, with repeats kept, so "t" appears twice. The
    // placeholder in "command" is not reported. "${input:}" has no id and "a.b" contains a dot, so
    // neither counts as a placeholder.
    QCOMPARE(entry.referencedInputs(),
             (QStringList{QStringLiteral("t"), QStringLiteral("e"), QStringLiteral("t"), QStringLiteral("k")}));

    const InputValues values{{QStringLiteral("t"), QStringLiteral("tok")}, {QStringLiteral("k"), QStringLiteral("s")},
                             {QStringLiteral("e"), QStringLiteral("env")}};
    // Text that is not a valid placeholder passes through unchanged and needs no value.
    QCOMPARE(entry.resolveArgs(values), (QStringList{QStringLiteral("tok"), QStringLiteral("--key=s"),
                                                     QStringLiteral("${input:}"), QStringLiteral("${input:a.b}")}));
    QCOMPARE(entry.resolveHeaders(values), (OrderedTextMap{{QStringLiteral("Authorization"), QStringLiteral("Bearer tok")}}));
    QCOMPARE(entry.resolveEnvironment(values), (OrderedTextMap{{QStringLiteral("E"), QStringLiteral("env")}}));

    // An empty value counts as missing, just like an absent one. The change is made on a copy,
    // leaving the values above intact.
    InputValues emptyK = values;
    emptyK.insert(QStringLiteral("k"), QString());
    try {
        entry.resolveArgs(emptyK);
        // Without this line a call that fails to throw would let the test pass.
        QFAIL("no error");
    } catch (const McpConfigurationException& e) {
        QCOMPARE(e.message(), QStringLiteral("Server \"s\" requires missing input values: k. Please provide these values in the MCP settings."));
        QCOMPARE(e.userMessage(), QStringLiteral("Configuration error: ") + e.message());
    }
}

void TestMcpConfiguration::placeholderScanning_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("resolved");
    // "$" cannot be part of an id, so the outer opening fails and the scan finds the inner one.
    // Replacing it yields "${input:A}", which is not scanned again: no value exists for "A", so a
    // second pass would report it missing.
    QTest::newRow("nested opening") << QStringLiteral("${input:${input:a}}") << QStringList{QStringLiteral("a")}
                                    << QStringLiteral("${input:A}");
    QTest::newRow("unterminated") << QStringLiteral("${input:a") << QStringList{} << QStringLiteral("${input:a");
    // Only the exact placeholder is replaced; the extra "$" before it and "}" after it stay.
    QTest::newRow("stray signs around") << QStringLiteral("$${input:a}}") << QStringList{QStringLiteral("a")} << QStringLiteral("$A}");
    QTest::newRow("every id character") << QStringLiteral("x${input:a-b_C9}y") << QStringList{QStringLiteral("a-b_C9")}
                                        << QStringLiteral("xXy");
    // Ids are limited to ASCII letters, digits, hyphen and underscore, so an accented letter
    // leaves the text as it is.
    QTest::newRow("non-ASCII id") << QStringLiteral("${input:é}") << QStringList{} << QStringLiteral("${input:é}");
    QTest::newRow("twice, side by side") << QStringLiteral("${input:a}${input:a}")
                                         << QStringList{QStringLiteral("a"), QStringLiteral("a")} << QStringLiteral("AA");
}

void TestMcpConfiguration::placeholderScanning()
{
    QFETCH(QString, text);
    QFETCH(QStringList, ids);
    QFETCH(QString, resolved);
    Json document = Json::parse(R"({"servers": {"s": {"type": "stdio", "command": "x"}}})");
    // Inserting the text through the JSON type escapes it as needed, so a row can hold characters
    // that would break a hand-built document.
    document["servers"]["s"]["args"] = Json::array({text.toStdString()});
    const McpServerConfig entry = only(QString::fromStdString(document.dump()));
    QCOMPARE(entry.referencedInputs(), ids);
    const InputValues values{{QStringLiteral("a"), QStringLiteral("A")}, {QStringLiteral("a-b_C9"), QStringLiteral("X")}};
    QCOMPARE(entry.resolveArgs(values), QStringList{resolved});
}

void TestMcpConfiguration::missingInputsReportedOnceInFirstSeenOrder()
{
    // "a" occurs before and after "b". The message must list it once, at the place where it was
    // first seen: "a, b".
    const McpServerConfig entry = only(QStringLiteral(R"({"servers": {"s": {"type": "stdio", "command": "x",
        "args": ["${input:a}", "${input:b}-${input:a}"]}}})"));
    try {
        // "a" is present without a value and "b" is absent altogether; both are reported as
        // missing.
        entry.resolveArgs({{QStringLiteral("a"), std::nullopt}});
        QFAIL("no error");
    } catch (const McpConfigurationException& e) {
        QCOMPARE(e.message(), QStringLiteral("Server \"s\" requires missing input values: a, b. Please provide these values in the MCP settings."));
    }
    // With no "args" there is nothing to resolve, so empty values are enough and the result is an
    // empty list.
    QVERIFY(only(QStringLiteral(R"({"servers": {"s": {"type": "stdio", "command": "x"}}})")).resolveArgs({}).isEmpty());
}

void TestMcpConfiguration::supportedDependsOnType()
{
    // The constructor accepts entries the reader would refuse, such as http with an empty url. All
    // three share this raw JSON, so the different answers come from the type and the remaining
    // arguments.
    auto raw = std::make_shared<Json>(Json::parse(R"({"url": ""})"));
    QVERIFY(!McpServerConfig(QStringLiteral("a"), QStringLiteral("http"), raw).isSupported());
    QVERIFY(McpServerConfig(QStringLiteral("a"), QStringLiteral("stdio"), raw, QStringLiteral(" ")).isSupported());
    QVERIFY(!McpServerConfig(QStringLiteral("a"), QStringLiteral("websocket"), raw, QStringLiteral("x")).isSupported());
}

#endif

// Supplies main with a QCoreApplication, so no display is needed. The include below brings in the
// meta-object code that Q_OBJECT requires for a class declared in a source file.
QTEST_GUILESS_MAIN(TestMcpConfiguration)
#include "test_mcp_configuration.moc"
