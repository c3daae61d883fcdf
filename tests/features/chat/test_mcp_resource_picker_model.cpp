// The resource picker's list against the npm reference MCP server: loading through the connection
// service, searching by name or URI in any letter case, the chosen resource, the empty texts, and
// the icons by URI.
#include "core/services/service_locator.h"
#include "features/chat/presentation/widgets/mcp_resource_picker_model.h"

#include "await_task.h"
#include "core/logging/logger_service.h"
#include "core/services/environment_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "fake_secret_store.h"
#include "mcp_test_support.h"
#include "temp_preferences.h"
#include "test_http_server.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include "fake_mcp_http.h"

#include <QTest>

using namespace zarn;
using namespace zarn::test;

namespace {

// Sets just the two fields that filter() searches; the rest keep their defaults.
mcp::McpResource resource(const QString& name, const QString& uri)
{
    mcp::McpResource r;
    r.name = name;
    r.uri = uri;
    return r;
}

// Reads through the model's index and role as a view would, so it shows the filtered rows in
// display order.
QStringList namesOf(const McpResourcePickerModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.data(model.index(row), McpResourcePickerModel::NameRole).toString();
    return names;
}

// A streamable HTTP MCP server with one resource whose tool listing breaks once `broken` is set.
void serveBreakingMcp(TestHttpServer& server, std::shared_ptr<bool> broken)
{
    // The handler outlives this function, so it holds the flag by shared pointer, and the test can
    // flip it while the server runs. The resource listing keeps answering even when broken, so a
    // failed refresh comes from the tool listing. Other methods leave the reply as it was given.
    serveFakeMcpHttp(server, [broken](const std::string& method, const Json&, Json& reply, auto&) {
        if (method == "initialize")
            reply["result"] = Json::parse(R"({"protocolVersion": "2025-03-26", "capabilities": {"tools": {}, "resources": {}},
                                              "serverInfo": {"name": "fake", "version": "1"}})");
        else if (method == "resources/list")
            reply["result"] = Json::parse(R"({"resources": [{"uri": "file:///notes.txt", "name": "notes"}]})");
        else if (method == "tools/list" && *broken)
            reply["error"] = Json::parse(R"({"code": -32603, "message": "tools are broken"})");
        else if (method == "tools/list")
            reply["result"] = Json::parse(R"({"tools": []})");
    });
}

}  // namespace

// The connection to the reference server is made once in initTestCase() and shared, while each
// test builds its own model on it. If initTestCase() fails, Qt Test skips the test functions but
// still calls cleanupTestCase().
class TestMcpResourcePickerModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void listsSearchesAndChooses();
    void searchTerms_data();
    void searchTerms();
    void noServerNoResources();
    void modelGoneBeforeTheLoadEnds();
    void failedLoadKeepsTheList();
    void filterRules_data();
    void filterRules();
    void icons_data();
    void icons();

private:
    // Declared before the service so that it is destroyed after it.
    std::unique_ptr<TempPreferencesFolder> m_folder;
    // Connected once for the run, as it starts a node process. Tests that need an empty or failing
    // service build a local one.
    std::unique_ptr<MultiMcpService> m_service;
};

#ifndef Q_MOC_RUN

void TestMcpResourcePickerModel::initTestCase()
{
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    // Fails early with a hint, because without the script every test that uses the shared service
    // would fail for a less obvious reason.
    QVERIFY2(QFile::exists(everythingServerScript()), "run scripts/setup.sh: the npm packages are missing");
    // Created before the storage and settings services are initialised below.
    m_folder = std::make_unique<TempPreferencesFolder>();
    serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("MCP_SERVER_TIMEOUT=15000\n"));
    awaitTask(serviceLocator().get<StorageService>().init());
    serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>());
    awaitTask(serviceLocator().get<SettingsService>().init());
    m_service = std::make_unique<MultiMcpService>(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(),
                                                  serviceLocator().get<SettingsService>(), serviceLocator().get<EnvironmentService>());
    // The first "stdio" names the transport for the service; the second is an argument to the
    // script, which makes the server speak over its standard streams.
    const QString document = QStringLiteral(R"({"servers": {"everything": {"transport": "stdio", "command": "node", "args": ["%1", "stdio"]}}})")
                                 .arg(everythingServerScript());
    awaitTask(m_service->loadConfiguration(document));
    // The explicit limit leaves time for node to start and for the handshake and first listing.
    awaitTask(m_service->connectToServer(QStringLiteral("everything")), 60000);
    // Later tests compare the model with this list, and with an empty one several of those
    // comparisons would pass without proving anything.
    QVERIFY(!m_service->allResources().empty());
}

void TestMcpResourcePickerModel::cleanupTestCase()
{
    // Null when initTestCase() returned early, for instance because the script was missing.
    if (m_service)
        awaitTask(m_service->disconnectAll());
    // Released here, after the disconnect and while the application object still exists, rather
    // than in the destructor of the test object.
    m_service.reset();
}

void TestMcpResourcePickerModel::listsSearchesAndChooses()
{
    McpResourcePickerModel model;
    // Watches the model's signals and fails the test when a reset, insertion or removal breaks the
    // item model contract, during the loads and query changes below too.
    QAbstractItemModelTester tester(&model);
    model.setService(m_service.get());
    // Setting the service already counts as loading, before loadResources() is called.
    QVERIFY(model.loading());
    QSignalSpy failures(&model, &McpResourcePickerModel::loadFailed);
    awaitTask(model.loadResources());
    QVERIFY(!model.loading());
    QCOMPARE(failures.size(), 0);

    // The server's own list, in its order.
    const auto& served = m_service->allResources();
    QCOMPARE(model.totalCount(), int(served.size()));
    QCOMPARE(model.count(), model.totalCount());
    QVERIFY(model.emptyText().isEmpty());
    // Compares row by row, so a model that sorted or regrouped the resources would fail even with
    // the right count.
    for (int row = 0; row < model.count(); ++row)
        QCOMPARE(model.data(model.index(row), McpResourcePickerModel::UriRole).toString(), served[size_t(row)].uri);
    QVERIFY(namesOf(model).contains(QStringLiteral("architecture.md")));

    model.setQuery(QStringLiteral("ARCHITECTURE"));
    QCOMPARE(namesOf(model), QStringList{QStringLiteral("architecture.md")});
    // The row counts in the filtered list: row 0 is the single match here, wherever the resource
    // stands in the full list.
    const McpResourceChoice chosen = model.resourceAt(0);
    QCOMPARE(chosen.uri, QStringLiteral("demo://resource/static/document/architecture.md"));
    QCOMPARE(chosen.name, QStringLiteral("architecture.md"));
    QCOMPARE(chosen.mimeType, QStringLiteral("text/markdown"));
    QVERIFY(chosen.description.contains(QStringLiteral("architecture.md")));
    // The URI starts with demo: and names neither a database nor an image, so the general icon
    // applies.
    QCOMPARE(model.data(model.index(0), McpResourcePickerModel::IconRole).toString(), QStringLiteral("article"));
    // One match means row 1 is past the end; the result is an empty choice, which callers can
    // recognise by its empty URI.
    QVERIFY(model.resourceAt(1).uri.isEmpty());

    // Resources exist but none match, which has its own text, apart from the one for servers that
    // offer nothing.
    model.setQuery(QStringLiteral("no such resource"));
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.emptyText(), QStringLiteral("No matching resources"));
    model.setQuery(QString());
    QCOMPARE(model.count(), model.totalCount());

    // Refresh reads the servers again and keeps the query.
    model.setQuery(QStringLiteral("Static/Document/"));
    const int matching = model.count();
    awaitTask(model.loadResources());
    // The same count after the reload shows that the filter was applied again to the new list.
    QCOMPARE(model.count(), matching);
}

void TestMcpResourcePickerModel::searchTerms_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("found");
    QTest::newRow("name, upper case") << QStringLiteral("FEATURES") << true;
    QTest::newRow("URI part only, mixed case") << QStringLiteral("RESOURCE/Static") << true;
    // A space is an ordinary search character and not an empty query, so it finds nothing in names
    // and URIs without spaces.
    QTest::newRow("a space") << QStringLiteral(" ") << false;
    QTest::newRow("surrounding spaces are not trimmed") << QStringLiteral(" features") << false;
}

void TestMcpResourcePickerModel::searchTerms()
{
    QFETCH(QString, query);
    QFETCH(bool, found);
    McpResourcePickerModel model;
    model.setService(m_service.get());
    awaitTask(model.loadResources());
    // Set after the load, so the filter works on a list already held by the model.
    model.setQuery(query);
    QCOMPARE(model.count() > 0, found);
    QCOMPARE(model.emptyText(), found ? QString() : QStringLiteral("No matching resources"));
}

void TestMcpResourcePickerModel::noServerNoResources()
{
    // Without a configuration this service knows no servers, so loading succeeds with an empty
    // list.
    MultiMcpService empty(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(), serviceLocator().get<SettingsService>(),
                          serviceLocator().get<EnvironmentService>());
    // The model below gets no setService() call and has to take this default.
    McpResourcePickerModel::setDefaultService(&empty);
    McpResourcePickerModel model;
    awaitTask(model.loadResources());
    // Cleared before the checks, because a failing QCOMPARE returns at once and would leave the
    // static pointer aimed at a destroyed local service.
    McpResourcePickerModel::setDefaultService(nullptr);
    QVERIFY(!model.loading());
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.emptyText(), QStringLiteral("No resources found from connected servers"));
    // With nothing to search in, a query must not change the text to "No matching resources".
    model.setQuery(QStringLiteral("x"));
    QCOMPARE(model.emptyText(), QStringLiteral("No resources found from connected servers"));
}

void TestMcpResourcePickerModel::modelGoneBeforeTheLoadEnds()
{
    // On the heap, so that it can be destroyed in the middle of a load.
    auto* model = new McpResourcePickerModel;
    model->setService(m_service.get());
    // Starts the load without a task to await, so the refresh is still under way when the model is
    // deleted.
    model->load();
    delete model;
    // The abandoned refresh ends on its own (the server answers in order) and touches nothing.
    QVERIFY(!awaitTask(m_service->getTools(true)).empty());
    // Gives leftover events time to run, so a late access to the deleted model would happen inside
    // this test.
    QTest::qWait(50);
    // A second model shows that the shared service still works after the abandoned load.
    McpResourcePickerModel again;
    again.setService(m_service.get());
    awaitTask(again.loadResources());
    QCOMPARE(again.totalCount(), int(m_service->allResources().size()));
}

void TestMcpResourcePickerModel::failedLoadKeepsTheList()
{
    // Declared before the service that connects to it, so the server is destroyed last.
    TestHttpServer server;
    QVERIFY(server.listen());
    // Starts as false, because the first load has to succeed to give the model a list worth
    // keeping.
    auto broken = std::make_shared<bool>(false);
    serveBreakingMcp(server, broken);
    MultiMcpService service(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(), serviceLocator().get<SettingsService>(),
                            serviceLocator().get<EnvironmentService>());
    awaitTask(service.loadConfiguration(
        QStringLiteral(R"({"servers": {"fake": {"transport": "http", "url": "%1/mcp"}}})").arg(server.baseUrl())));
    awaitTask(service.connectToServer(QStringLiteral("fake")));

    McpResourcePickerModel model;
    model.setService(&service);
    awaitTask(model.loadResources());
    QCOMPARE(namesOf(model), QStringList{QStringLiteral("notes")});
    QCOMPARE(model.data(model.index(0), McpResourcePickerModel::IconRole).toString(), QStringLiteral("description"));

    *broken = true;
    // Attached after the good load and kept to the end, so its count covers the failed refresh and
    // the retry.
    QSignalSpy failures(&model, &McpResourcePickerModel::loadFailed);
    awaitTask(model.loadResources());
    QCOMPARE(failures.size(), 1);
    QVERIFY(failures.first().first().toString().startsWith(QStringLiteral("Failed to load resources: ")));
    QVERIFY(failures.first().first().toString().contains(QStringLiteral("tools are broken")));
    QVERIFY(!model.loading());
    // The old entry stays visible: a failed refresh reports the error and leaves the rows alone.
    QCOMPARE(namesOf(model), QStringList{QStringLiteral("notes")});

    // Refresh tries again.
    *broken = false;
    awaitTask(model.loadResources());
    // Still the one failure from before, so the successful retry reported nothing.
    QCOMPARE(failures.size(), 1);
    // Closes the session while both the service and the server still exist.
    awaitTask(service.disconnectAll());
}

void TestMcpResourcePickerModel::filterRules_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty keeps all in order") << QString() << QStringList{"My Notes", "db", "pic"};
    // "My Notes" is the single entry containing a space; trimming the query would turn it into an
    // empty one and return all three.
    QTest::newRow("one space") << QStringLiteral(" ") << QStringList{"My Notes"};
    QTest::newRow("by URI") << QStringLiteral("DATABASE") << QStringList{"db"};
    QTest::newRow("by name or URI") << QStringLiteral("n") << QStringList{"My Notes", "pic"};
}

void TestMcpResourcePickerModel::filterRules()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    // filter() is static, so fixed entries replace the server here and the expected lists can be
    // exact.
    const std::vector<mcp::McpResource> all{resource(QStringLiteral("My Notes"), QStringLiteral("notes://1")),
                                            resource(QStringLiteral("db"), QStringLiteral("x://database/1")),
                                            resource(QStringLiteral("pic"), QStringLiteral("x://image/p.png"))};
    QStringList names;
    for (const auto& r : McpResourcePickerModel::filter(all, query))
        names << r.name;
    QCOMPARE(names, expected);
}

void TestMcpResourcePickerModel::icons_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("icon");
    QTest::newRow("file") << QStringLiteral("file:///home/u/a.txt") << QStringLiteral("description");
    // The file: rule is checked first, so the word image in the path has no effect.
    QTest::newRow("file beats image") << QStringLiteral("file:///images/image.png") << QStringLiteral("description");
    QTest::newRow("database") << QStringLiteral("postgres://database/users") << QStringLiteral("storage");
    // Unlike the search, the icon rules respect letter case, so this URI falls through to the
    // general icon. The same holds for FILE: below.
    QTest::newRow("Database is case-sensitive") << QStringLiteral("x://Database/users") << QStringLiteral("article");
    QTest::newRow("image") << QStringLiteral("x://image/1") << QStringLiteral("image");
    QTest::newRow("FILE: is not file:") << QStringLiteral("FILE:///a") << QStringLiteral("article");
    QTest::newRow("anything else") << QStringLiteral("demo://resource/static/document/a.md") << QStringLiteral("article");
}

void TestMcpResourcePickerModel::icons()
{
    QFETCH(QString, uri);
    QFETCH(QString, icon);
    QCOMPARE(McpResourcePickerModel::iconForUri(uri), icon);
}

#endif  // Q_MOC_RUN

// Creates a core application without a GUI, which is enough for the event loop behind the server
// process, the HTTP server and the awaited tasks.
QTEST_GUILESS_MAIN(TestMcpResourcePickerModel)
#include "test_mcp_resource_picker_model.moc"
