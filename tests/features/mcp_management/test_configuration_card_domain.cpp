// The configuration card's pure parts: the document built from the shipped servers' default
// configurations, the template texts, the configuration check, and which servers still need an input.
#include "features/mcp_management/domain/bundled_import_builder.h"
#include "features/mcp_management/domain/configuration_templates.h"
#include "features/mcp_management/domain/input_requirements.h"

#include <QRegularExpression>
#include <QTest>

using namespace zarn;

// The functions tested here take text or values and return a result, with no service, storage or
// signal involved. The slots therefore need no setup and can run in any order; each reads its
// cases from the table of the same name and compares whole results, mostly character by character.
class TestConfigurationCardDomain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void importDocument_data();
    void importDocument();
    void templates_data();
    void templates();
    void configurationCheck_data();
    void configurationCheck();
    void serversMissingInput_data();
    void serversMissingInput();
};

#ifndef Q_MOC_RUN

namespace {

// Splits one JSON array into the separate objects that the builder takes, which lets a table row
// hold them as a single string. The parsed array is a temporary, but the loop keeps it alive until
// it ends.
std::vector<Json> configsOf(const QString& jsonArray)
{
    std::vector<Json> configs;
    for (const Json& config : Json::parse(jsonArray.toStdString()))
        configs.push_back(config);
    return configs;
}

// The template layout: two-space indentation, with a list of strings kept on one line.
QString templateLayout(const Json& document)
{
    QString text = QString::fromStdString(document.dump(2));
    // Matches an array whose items are all plain strings, each on its own line. An array of
    // objects, such as "inputs", doesn't match and keeps its lines; neither does an empty list,
    // nor one with a string that contains a quote.
    static const QRegularExpression stringList(QStringLiteral(R"(\[\n\s*((?:"[^"\n]*",\n\s*)*"[^"\n]*")\n\s*\])"));
    static const QRegularExpression itemBreak(QStringLiteral(",\\n\\s*"));
    QRegularExpressionMatch match;
    // The search starts from the beginning each time, since a replacement shifts everything after
    // it. It ends because a joined list has no line break after its bracket and can't match again:
    // "a" and "b" on two lines become ["a", "b"].
    while ((match = stringList.match(text)).hasMatch()) {
        QString items = match.captured(1);
        items.replace(itemBreak, QStringLiteral(", "));
        text.replace(match.capturedStart(), match.capturedLength(), QLatin1Char('[') + items + QLatin1Char(']'));
    }
    return text;
}

}  // namespace

void TestConfigurationCardDomain::importDocument_data()
{
    QTest::addColumn<QString>("configs");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");  // the value to store first; "" for none
    QTest::addColumn<int>("count");

    // The place marker is the value of the key header, so the first four rows differ in nothing
    // but that value.
    const QString remote = QStringLiteral(
        R"({"id": "zarn", "name": "ZARN Remote", "transport": "http", "url": "https://mcp.test/mcp", "enabled": true,
            "headers": {"Accept": "application/json, text/event-stream", "Content-Type": "application/json", "X-API-KEY": "%1"}})");
    const QString worker = QStringLiteral(
        R"({"id": "zarn-thinking", "name": "Thinking", "type": "bundled_isolate", "command": "zarn-thinking", "args": [], "env": {}, "isBundled": true})");
    // All four rows expect this same text. The type comes from "transport" because the entry has
    // no "type", a missing command is written as null, and name, enabled, isBundled and the empty
    // args and env are left out.
    const QString remoteText = QStringLiteral(
        "{\n"
        "  \"servers\": {\n"
        "    \"zarn\": {\n"
        "      \"type\": \"http\",\n"
        "      \"command\": null,\n"
        "      \"url\": \"https://mcp.test/mcp\",\n"
        "      \"headers\": {\n"
        "        \"Accept\": \"application/json, text/event-stream\",\n"
        "        \"Content-Type\": \"application/json\",\n"
        "        \"X-API-KEY\": \"${input:zarn_api_key}\"\n"
        "      }\n"
        "    },\n"
        "    \"zarn-thinking\": {\n"
        "      \"type\": \"bundled_isolate\",\n"
        "      \"command\": \"zarn-thinking\"\n"
        "    }\n"
        "  },\n"
        "  \"inputs\": [\n"
        "    {\n"
        "      \"id\": \"zarn_api_key\",\n"
        "      \"type\": \"password\"\n"
        "    }\n"
        "  ]\n"
        "}");

    QTest::newRow("literal key: replaced, stored first")
        << QStringLiteral("[%1, %2]").arg(remote.arg(QStringLiteral("backend-key-123")), worker) << remoteText
        << QStringLiteral("backend-key-123") << 2;
    // The header already has the reference that the builder would write, so the text stays and
    // there is no key to store.
    QTest::newRow("reference already: nothing to store")
        << QStringLiteral("[%1, %2]").arg(remote.arg(QStringLiteral("${input:zarn_api_key}")), worker) << remoteText
        << QString() << 2;
    QTest::newRow("empty key: the input is declared and left to the user")
        << QStringLiteral("[%1, %2]").arg(remote.arg(QString()), worker) << remoteText << QString() << 2;
    // A reference to a different input is replaced by the builder's own, but it must not be stored
    // as if it were a key.
    QTest::newRow("another input's reference is no key")
        << QStringLiteral("[%1, %2]").arg(remote.arg(QStringLiteral("${input:other}")), worker) << remoteText << QString() << 2;
    // The header is found whatever its letter case, and its own spelling is kept in the result.
    QTest::newRow("header name in any case")
        << QStringLiteral(R"([{"id": "r", "transport": "sse", "url": "https://r.test/mcp", "headers": {"x-api-key": "lower-case-key-77"}}])")
        << QStringLiteral(
               "{\n  \"servers\": {\n    \"r\": {\n      \"type\": \"sse\",\n      \"command\": null,\n"
               "      \"url\": \"https://r.test/mcp\",\n      \"headers\": {\n        \"x-api-key\": \"${input:zarn_api_key}\"\n"
               "      }\n    }\n  },\n  \"inputs\": [\n    {\n      \"id\": \"zarn_api_key\",\n      \"type\": \"password\"\n"
               "    }\n  ]\n}")
        << QStringLiteral("lower-case-key-77") << 1;
    // When an entry has both, "type" wins over "transport": the result says stdio and not sse. The
    // filled args and env are kept, the empty headers are dropped.
    QTest::newRow("no key header: no inputs member; lists and maps only when not empty")
        << QStringLiteral(R"([{"id": "a", "type": "stdio", "transport": "sse", "command": "node", "args": ["x.js"], "env": {"A": "1"}, "headers": {}}])")
        << QStringLiteral(
               "{\n  \"servers\": {\n    \"a\": {\n      \"type\": \"stdio\",\n      \"command\": \"node\",\n"
               "      \"args\": [\n        \"x.js\"\n      ],\n      \"env\": {\n        \"A\": \"1\"\n      }\n    }\n  }\n}")
        << QString() << 1;
    // Entry a takes the command "three" but stays before b. The count is 3 because it counts the
    // configurations given, not the two servers that remain.
    QTest::newRow("a repeated id replaces the entry in its place")
        << QStringLiteral(R"([{"id": "a", "type": "stdio", "command": "one"}, {"id": "b", "type": "stdio", "command": "two"},
                             {"id": "a", "type": "stdio", "command": "three"}])")
        << QStringLiteral(
               "{\n  \"servers\": {\n    \"a\": {\n      \"type\": \"stdio\",\n      \"command\": \"three\"\n    },\n"
               "    \"b\": {\n      \"type\": \"stdio\",\n      \"command\": \"two\"\n    }\n  }\n}")
        << QString() << 3;
}

void TestConfigurationCardDomain::importDocument()
{
    QFETCH(QString, configs);
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(int, count);

    const BundledImport built = buildBundledImport(configsOf(configs));
    QCOMPARE(built.text, text);
    QCOMPARE(built.keyValue.value_or(QString()), key);
    // The line above can't tell a missing key from one that is present but empty. This one can: no
    // key means no value at all.
    QCOMPARE(built.keyValue.has_value(), !key.isEmpty());
    QCOMPARE(built.entryCount, count);
    // Every text contains the empty string, so without the condition the rows that have no key
    // would fail.
    if (!key.isEmpty())
        QVERIFY(!built.text.contains(key));
    // What the card loads is a configuration the service accepts.
    const McpConfiguration configuration = McpConfiguration::fromJsonString(built.text);
    QVERIFY(!configuration.servers.empty());
}

// The expected ids are in the order in which the template lists them, and the comparison takes
// that order into account.
void TestConfigurationCardDomain::templates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("servers");
    QTest::addColumn<QStringList>("inputs");

    QTest::newRow("Basic Server") << configuration_templates::basicServer() << QStringList{"my_server"} << QStringList();
    QTest::newRow("HTTP Server") << configuration_templates::httpServer() << QStringList{"http_server"} << QStringList();
    QTest::newRow("Server with Inputs") << configuration_templates::serverWithInputs() << QStringList{"api_server"}
                                        << QStringList{"API_KEY"};
    QTest::newRow("Multiple Servers") << configuration_templates::multipleServers()
                                      << QStringList{"file_server", "database_server", "api_server"} << QStringList();
}

void TestConfigurationCardDomain::templates()
{
    QFETCH(QString, text);
    QFETCH(QStringList, servers);
    QFETCH(QStringList, inputs);

    const Json document = Json::parse(text.toStdString());
    // The text is parsed and written out again, so a template with other indentation, or with a
    // list of strings spread over lines, fails even though it would load.
    QCOMPARE(text, templateLayout(document));
    QVERIFY(!text.endsWith(QLatin1Char('\n')));
    const McpConfiguration configuration = McpConfiguration::fromJsonString(text);
    QStringList ids;
    for (const McpServerConfig& server : configuration.servers) {
        ids << server.id();
        // A server that is started by a command has no address, so only those that have one are
        // checked.
        if (server.url())
            QCOMPARE(*server.url(), QStringLiteral("https://example.com/mcp"));
    }
    QCOMPARE(ids, servers);
    QStringList inputIds;
    for (const McpInputConfig& input : configuration.inputs) {
        inputIds << input.id;
        QVERIFY(input.password);
    }
    QCOMPARE(inputIds, inputs);
    // A template must also pass the check that the user's own text goes through, not just the
    // parser above.
    QCOMPARE(configurationProblem(text), QString());
}

void TestConfigurationCardDomain::configurationCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem");  // the start of the message; "" when valid

    QTest::newRow("valid") << R"({"servers": {"a": {"type": "stdio", "command": "x"}}})" << "";
    // Valid JSON, but a configuration has to be an object.
    QTest::newRow("not an object") << "[1, 2]" << "Failed to parse configuration: ";
    QTest::newRow("servers of the wrong type") << R"({"servers": 5})" << "Failed to parse configuration: ";
    // The only row that gives the reason too, because the message has to name the input that is
    // wrong.
    QTest::newRow("input id with a space") << R"({"servers": {"a": {"type": "stdio", "command": "x"}}, "inputs": [{"id": "a b"}]})"
                                           << "Failed to parse configuration: Input ID \"a b\" cannot contain spaces";
}

void TestConfigurationCardDomain::configurationCheck()
{
    QFETCH(QString, text);
    QFETCH(QString, problem);
    const QString message = configurationProblem(text);
    if (problem.isEmpty())
        QCOMPARE(message, QString());
    else
        QVERIFY2(message.startsWith(problem), qPrintable(message));
}

void TestConfigurationCardDomain::serversMissingInput_data()
{
    QTest::addColumn<QString>("servers");  // the "servers" object
    QTest::addColumn<QString>("value");    // the stored value; "<none>" when none is stored
    QTest::addColumn<QStringList>("expected");

    // K is referred to from a header, an environment variable and an argument, each time in
    // another server and twice inside a longer text. The server free refers to nothing and other
    // only to L, so neither may appear in a result for K.
    const QString all = QStringLiteral(
        R"({"h": {"type": "sse", "url": "https://h.test", "headers": {"Authorization": "Bearer ${input:K}"}},
            "free": {"type": "stdio", "command": "x"},
            "e": {"type": "stdio", "command": "x", "env": {"TOKEN": "${input:K}"}},
            "a": {"type": "stdio", "command": "x", "args": ["--key=${input:K}"]},
            "other": {"type": "stdio", "command": "x", "args": ["${input:L}"]}})");
    // The order h, e, a is that of the document; sorted ids would give a, e, h.
    QTest::newRow("no value: every referencing server, in order") << all << "<none>" << QStringList{"h", "e", "a"};
    QTest::newRow("an empty value counts as missing") << all << "" << QStringList{"h", "e", "a"};
    QTest::newRow("a stored value") << all << "v" << QStringList();
    // K has no value here either, but no server refers to it, so nobody is waiting for it.
    QTest::newRow("declared but referenced by no server")
        << QStringLiteral(R"({"other": {"type": "stdio", "command": "x", "args": ["${input:L}"]}})") << "<none>" << QStringList();
}

void TestConfigurationCardDomain::serversMissingInput()
{
    QFETCH(QString, servers);
    QFETCH(QString, value);
    QFETCH(QStringList, expected);

    const McpConfiguration configuration = McpConfiguration::fromJsonString(
        QStringLiteral(R"({"servers": %1, "inputs": [{"id": "K", "type": "password"}, {"id": "L"}]})").arg(servers));
    InputValues values;
    // L has a value in every row, so the rows differ only in K.
    values.insert(QStringLiteral("L"), QStringLiteral("l"));
    // The marker keeps "nothing stored" apart from an empty stored value, which a text column
    // could not do otherwise. In the first case K is entered without a value instead of being left
    // out.
    if (value != QLatin1String("<none>"))
        values.insert(QStringLiteral("K"), value);
    else
        values.insert(QStringLiteral("K"), std::nullopt);
    // The namespace is needed: inside this slot the bare name would find the slot itself, which
    // hides the function of the same name.
    QCOMPARE(zarn::serversMissingInput(QStringLiteral("K"), configuration.servers, values), expected);
}

#endif

QTEST_MAIN(TestConfigurationCardDomain)
#include "test_configuration_card_domain.moc"
