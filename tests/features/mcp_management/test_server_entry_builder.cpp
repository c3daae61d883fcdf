// The saved entry of the add/edit server form: which keys each transport writes and drops, what an
// edit keeps, and the chips' masking.
#include "features/mcp_management/domain/server_entry_builder.h"

#include <QTest>

using namespace zarn;

namespace {

// Feeds filled-in ServerForm values to buildServerEntry and checks the McpServerConfig it returns,
// mostly through its JSON form. An edit passes the address of an entry parsed from JSON as the
// previous state, and adding passes a null pointer. The transport test compares the sorted key
// list exactly and then reads the JSON back, so an entry that saves but loads differently also
// fails. The remaining tests cover the id, chip and required-field helpers and share no state with
// it.
McpServerConfig entry(const QString& id, const char* json)
{
    return McpServerConfig::fromJson(id, Json::parse(json));
}

// Sorting makes the comparison independent of the order in which the builder writes keys. The
// expected lists must follow the same case-sensitive order: "enableCompression" comes before
// "enabled" because 'C' sorts before 'd'.
QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    keys.sort();
    return keys;
}

}  // namespace

class TestServerEntryBuilder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void transportSwitch_data();
    void transportSwitch();
    void newRemoteEntryDefaults();
    void builtInKeepsCommand();
    void duplicateId();
    void masking_data();
    void masking();
    void required();
};

#ifndef Q_MOC_RUN

void TestServerEntryBuilder::transportSwitch_data()
{
    QTest::addColumn<QString>("old");  // JSON of the edited entry, empty when adding
    QTest::addColumn<QString>("transport");
    QTest::addColumn<QStringList>("keys");  // of the saved entry, with "enabled"
    QTest::addColumn<bool>("enabled");

    // The timeout belongs to neither transport and stays, while command, args, env and cwd go. The
    // url, headers and enableCompression keys appear although the old entry had none of them.
    QTest::newRow("stdio to http drops the local keys")
        << R"({"transport": "stdio", "command": "node", "args": ["a"], "env": {"A": "1"}, "cwd": "/tmp", "timeout": 5})"
        << "http" << QStringList{"enableCompression", "enabled", "headers", "name", "timeout", "transport", "url"} << true;
    // heartbeatInterval stays even though the entry leaves the remote transport: url, headers and
    // enableCompression are the keys that go.
    QTest::newRow("sse to stdio drops the remote keys")
        << R"({"transport": "sse", "url": "https://a.example/mcp", "headers": {"A": "1"}, "enableCompression": true, "heartbeatInterval": 30})"
        << "stdio" << QStringList{"args", "command", "enabled", "env", "heartbeatInterval", "name", "transport"} << true;
    // The old "type" key is kept beside the newly written "transport", the unknown "custom" object
    // is carried over, and the disabled state is not reset by the edit.
    QTest::newRow("disabled entry and an older type key survive")
        << R"({"type": "sse", "url": "https://a.example/mcp", "enabled": false, "custom": {"x": 1}})"
        << "sse" << QStringList{"custom", "enableCompression", "enabled", "headers", "name", "transport", "type", "url"} << false;
    QTest::newRow("new stdio entry")
        << "" << "stdio" << QStringList{"args", "command", "enabled", "env", "name", "transport"} << true;
}

void TestServerEntryBuilder::transportSwitch()
{
    QFETCH(QString, old);
    QFETCH(QString, transport);
    QFETCH(QStringList, keys);
    QFETCH(bool, enabled);
    // Holds the old entry for the whole test, so the pointer handed to the builder stays valid. It
    // remains empty for the row with no old JSON, which becomes the null pointer.
    std::optional<McpServerConfig> edited;
    if (!old.isEmpty())
        edited = entry(QStringLiteral("s1"), old.toUtf8().constData());
    ServerForm form;
    form.id = QStringLiteral("s1");
    form.name = QStringLiteral("  ");  // blanks pass and are saved as typed
    form.transport = transport;
    // Remote and local fields are filled together whatever the transport is, so a key missing from
    // the result shows a choice by transport and not merely an empty field.
    form.url = QStringLiteral("https://b.example/mcp");
    form.command = QStringLiteral("npx");
    form.args = {QStringLiteral("-y"), QStringLiteral("pkg")};
    form.env = {{QStringLiteral("TOKEN"), QStringLiteral("t")}};
    const McpServerConfig saved = buildServerEntry(edited ? &*edited : nullptr, form);
    const Json json = saved.toJson();
    // An exact comparison, so a leftover key fails the test just as a missing one does.
    QCOMPARE(keysOf(json), keys);
    QCOMPARE(saved.enabled(), enabled);
    QCOMPARE(saved.name(), QStringLiteral("  "));
    QCOMPARE(QString::fromStdString(json["transport"].get<std::string>()), transport);
    // The saved entry reads back as the same transport.
    const McpServerConfig reread = McpServerConfig::fromJson(QStringLiteral("s1"), json);
    QCOMPARE(reread.type(), transport);
    if (transport == QLatin1String("stdio")) {
        QCOMPARE(saved.command(), std::optional<QString>(QStringLiteral("npx")));
        QCOMPARE(reread.args().value_or(QStringList()), form.args);
        QCOMPARE(reread.env().size(), std::size_t(1));
    } else {
        QCOMPARE(reread.url(), std::optional<QString>(form.url));
        // The form carries "npx" here too, yet a remote entry has no command at all, not an empty
        // one.
        QVERIFY(!saved.command());
    }
}

void TestServerEntryBuilder::newRemoteEntryDefaults()
{
    ServerForm form;
    form.id = QStringLiteral("remote");
    form.name = QStringLiteral("Remote");
    form.transport = QStringLiteral("sse");
    form.url = QStringLiteral("https://a.example/mcp");
    const Json json = buildServerEntry(nullptr, form).toJson();
    // Untouched optional fields are still written with explicit defaults: an empty object for the
    // headers and false for compression.
    QCOMPARE(json["headers"], Json::object());
    QCOMPARE(json["enableCompression"], Json(false));
    QCOMPARE(json["enabled"], Json(true));
}

void TestServerEntryBuilder::builtInKeepsCommand()
{
    const McpServerConfig old = entry(QStringLiteral("t"), R"({"type": "bundled_isolate", "command": "zarn-thinking", "name": "Thinking", "isBundled": true})");
    ServerForm form;
    form.id = QStringLiteral("t");
    form.name = QStringLiteral("Thinking renamed");
    // The form repeats the built-in type as its transport, so the edit changes the name and
    // nothing else.
    form.transport = old.type();
    form.command = QString();  // whatever the form held
    const McpServerConfig saved = buildServerEntry(&old, form);
    QCOMPARE(saved.type(), QStringLiteral("bundled_isolate"));
    // The form's command is null, so this value can come from the old entry alone. Taking the
    // form's would leave the entry without the name of its built-in server.
    QCOMPARE(saved.command(), std::optional<QString>(QStringLiteral("zarn-thinking")));
    const Json json = saved.toJson();
    QCOMPARE(QString::fromStdString(json["command"].get<std::string>()), QStringLiteral("zarn-thinking"));
    QCOMPARE(json["isBundled"], Json(true));
    // The type is neither "stdio" nor a remote transport, and it must not pick up remote keys by
    // falling into that case.
    QVERIFY(!json.contains("url"));
    QCOMPARE(McpServerConfig::fromJson(QStringLiteral("t"), json).command(), saved.command());
}

void TestServerEntryBuilder::duplicateId()
{
    const std::vector<McpServerConfig> servers{entry(QStringLiteral("a"), R"({"transport": "stdio", "command": "x"})")};
    // value_or turns a missing error into an empty string, so the check fails normally instead of
    // reading an empty optional.
    QVERIFY(duplicateIdError(servers, QStringLiteral("a")).value_or(QString()).contains(QLatin1String("\"a\" already exists")));
    QVERIFY(!duplicateIdError(servers, QStringLiteral("b")));
}

void TestServerEntryBuilder::masking_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("masked");
    // The masked rows mix upper, lower and camel case and place the telling word at different
    // positions in the key.
    QTest::newRow("api key") << "X-API-KEY" << true;
    QTest::newRow("authorization") << "Authorization" << true;
    QTest::newRow("token") << "GITHUB_TOKEN" << true;
    QTest::newRow("secret") << "clientSecret" << true;
    QTest::newRow("password") << "DB_PASSWORD" << true;
    QTest::newRow("plain") << "Accept" << false;
}

void TestServerEntryBuilder::masking()
{
    QFETCH(QString, key);
    QFETCH(bool, masked);
    const QString chip = chipText(key, QStringLiteral("visible-value"));
    // Compares two booleans, so one line tests both directions: a masked key must hide the value
    // and "Accept" must show it.
    QCOMPARE(chip.contains(QLatin1String("visible-value")), !masked);
    QVERIFY(chip.startsWith(key + QStringLiteral(": ")));
}

void TestServerEntryBuilder::required()
{
    // A null string is refused but a single blank passes, which agrees with the blank name that
    // transportSwitch saves as typed.
    QCOMPARE(requiredError(QString()), std::optional<QString>(QStringLiteral("Required")));
    QVERIFY(!requiredError(QStringLiteral(" ")));
}

#endif

QTEST_GUILESS_MAIN(TestServerEntryBuilder)
#include "test_server_entry_builder.moc"
