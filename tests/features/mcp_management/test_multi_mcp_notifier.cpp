// The MCP servers screen's state holder over the real connection service: the npm reference server
// over stdio and the built-in thinking server, operations' flags and texts, mirroring, and the
// add/edit form's Save with the backend-key injection.
#include "composition/built_in_servers.h"
#include "core/logging/logger_service.h"
#include "core/services/environment_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "features/mcp_management/presentation/multi_mcp_notifier.h"
#include "features/mcp_management/presentation/prompt_execution_controller.h"
#include "features/mcp_management/presentation/server_editor.h"
#include "await_task.h"
#include "property_signals.h"
#include "fake_secret_store.h"
#include "log_capture.h"
#include "fake_mcp_http.h"
#include "mcp_test_support.h"
#include "test_http_server.h"
#include "temp_preferences.h"

#include <QSignalSpy>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

// Drives a MultiMcpNotifier against a real MultiMcpService, with a new pair of both for each test
// and data row, while storage, secrets, settings and environment come from the service locator and
// last for the whole run. Changes reach the holder in two ways: an operation writes its own flags
// and errors, and the service's events arrive later through the event loop. That is why tests
// await an operation's task and then call settle() before they read anything the service
// publishes. The last tests put the server editor and the prompt and resource controllers on top
// of the holder.
class TestMultiMcpNotifier : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls initTestCase() once, then init() and cleanup() around each test function and
    // each row of its _data table.
    void initTestCase();
    void init();
    void cleanup();
    void referenceServerConnectsTestsAndRefreshes();
    void failures_data();
    void failures();
    void streamEventKeepsError();
    void changeSignalsOnlyItsFields_data();
    void changeSignalsOnlyItsFields();
    void mirrorKeepsNewerValue();
    void editorSignalsOnlyWhatChanged_data();
    void editorSignalsOnlyWhatChanged();
    void overlappingConnectsClearMarkers();
    void configurationChanges();
    void duplicateIdRefused();
    void keyInjectionStoresReferenceOnly();
    void promptProtocolErrorInWords();
    void resourceViews();

private:
    std::unique_ptr<TempPreferencesFolder> m_folder;
    // Shared with the FakeSecretStore made in initTestCase(), so a secret saved by one test stays
    // until something removes it; keyInjectionStoresReferenceOnly() removes its key at the end.
    std::shared_ptr<FakeSecretStore::Contents> m_secrets = std::make_shared<FakeSecretStore::Contents>();
    std::unique_ptr<MultiMcpService> m_service;
    // Built with a reference to *m_service, so it must be destroyed first. cleanup() does so, and
    // declaring it after m_service gives the same order in the destructor.
    std::unique_ptr<MultiMcpNotifier> m_holder;
};

#ifndef Q_MOC_RUN

namespace {

// Returns just the value of a server entry; the caller supplies the id, as in "ref": %1.
QString referenceEntry()
{
    return QStringLiteral(R"({"transport": "stdio", "name": "Reference", "command": "node", "args": ["%1", "stdio"]})")
        .arg(everythingServerScript());
}

// Both placeholders are filled by a single arg() call, which replaces them in one pass, so text
// inside servers is not searched again for %2.
QString document(const QString& servers, const QString& inputs = QStringLiteral("[]"))
{
    return QStringLiteral(R"({"servers": {%1}, "inputs": %2})").arg(servers, inputs);
}

// Lets queued service events arrive.
void settle() { QTest::qWait(50); }

// Both entries run the same built-in server, so they offer identical tools under different ids.
// The signal tests rely on this: losing one of the two leaves the set of tool names as it was.
QString thinkingServers()
{
    return document(QStringLiteral(R"("t1": {"type": "bundled_isolate", "name": "One", "command": "zarn-thinking"},
        "t2": {"type": "bundled_isolate", "name": "Two", "command": "zarn-thinking"})"));
}

}  // namespace

// Prepares what all tests share. The preferences folder exists before StorageService::init() runs,
// and it is held in a member so that it outlives every test.
void TestMultiMcpNotifier::initTestCase()
{
    registerBuiltInServers();
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    // A failure here makes Qt Test skip all test functions, so missing npm packages show up as one
    // clear message instead of a row of failed connects.
    QVERIFY2(QFile::exists(everythingServerScript()), "run scripts/setup.sh: the npm packages are missing");
    m_folder = std::make_unique<TempPreferencesFolder>();
    serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("MCP_SERVER_TIMEOUT=15000\nDEBUG_MODE=false\n"));
    awaitTask(serviceLocator().get<StorageService>().init());
    serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_secrets));
    awaitTask(serviceLocator().get<SettingsService>().init());
}

// The storage is not emptied here, so a configuration saved by an earlier test may still be in it.
// Tests that need servers therefore load their own document first.
void TestMultiMcpNotifier::init()
{
    m_service = std::make_unique<MultiMcpService>(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(),
                                                  serviceLocator().get<SettingsService>(), serviceLocator().get<EnvironmentService>());
    m_holder = std::make_unique<MultiMcpNotifier>(*m_service, serviceLocator().get<SecureStorageService>());
}

// Runs after a failed test as well, so no test has to close its connections itself. The shutdown
// is awaited while the holder still exists; then the holder goes before the service it refers to.
void TestMultiMcpNotifier::cleanup()
{
    awaitTask(m_service->shutdown());
    m_holder.reset();
    m_service.reset();
}

void TestMultiMcpNotifier::referenceServerConnectsTestsAndRefreshes()
{
    // Loading lists the servers without connecting them: after "ref" is connected below, the count
    // is 1, not 2.
    awaitTask(m_holder->loadConfiguration(document(
        QStringLiteral(R"("ref": %1, "think": {"type": "bundled_isolate", "name": "Thinking", "command": "zarn-thinking"})")
            .arg(referenceEntry()))));
    QVERIFY(!m_holder->state().error);
    QCOMPARE(m_holder->serverModel()->rowCount(), 2);

    // The marker is set while the connect runs and cleared at its end.
    auto connecting = m_holder->connectToServer(QStringLiteral("ref"));
    // The task is kept and not yet awaited, because the marker is gone once it has ended.
    // connectToServer() must therefore set the marker before it returns its task.
    QCOMPARE(m_holder->state().connectingServerId, std::optional<QString>(QStringLiteral("ref")));
    QVERIFY(m_holder->serverModel()->rows()[0].connecting);
    awaitTask(std::move(connecting));
    QVERIFY2(!m_holder->state().error, qPrintable(m_holder->errorText()));
    QVERIFY(!m_holder->state().connectingServerId);
    QCOMPARE(m_holder->connectedCount(), 1);
    // Nobody called setActiveServer(): the first server to connect becomes the active one.
    QCOMPARE(m_holder->activeServerIdText(), QStringLiteral("ref"));
    QVERIFY(m_holder->toolCount() > 0);
    QVERIFY(m_holder->resourceCount() > 0);
    QVERIFY(m_holder->promptCount() > 0);
    // The model has exactly one row for each tool. Server headings are not rows of their own; they
    // hang on the first flag of a group's first row.
    QCOMPARE(m_holder->toolModel()->rowCount(), m_holder->toolCount());
    QVERIFY(m_holder->toolModel()->rows().front().first);
    QCOMPARE(m_holder->toolModel()->rows().front().serverName, QStringLiteral("Reference"));

    // Testing a connected server measures a round trip and leaves it connected, twice over.
    for (int round = 0; round < 2; ++round) {
        const ServerTestResult result = awaitTask(m_holder->testServerConnection(QStringLiteral("ref")));
        QVERIFY2(result.success, qPrintable(result.message));
        QCOMPARE(result.message, QStringLiteral("Connection successful"));
        QVERIFY(result.latencyMs && *result.latencyMs >= 0);
        QVERIFY(m_service->isServerConnected(QStringLiteral("ref")));
        QVERIFY(!m_holder->state().testingServerId);
        // The result is also attached to the server's row, where the card can show it.
        QVERIFY(m_holder->serverModel()->rows()[0].test);
    }
    // A late disconnect event caused by the tests would arrive during this wait and lower the
    // count.
    settle();
    QCOMPARE(m_holder->connectedCount(), 1);

    // A server the test connects itself is closed again.
    const ServerTestResult thinking = awaitTask(m_holder->testServerConnection(QStringLiteral("think")));
    QVERIFY2(thinking.success, qPrintable(thinking.message));
    // This asks the service directly, so no queued event has to arrive first.
    QVERIFY(!m_service->isServerConnected(QStringLiteral("think")));

    // Two servers: the lists group by server in connection order.
    awaitTask(m_holder->connectToServer(QStringLiteral("think")));
    settle();
    QCOMPARE(m_holder->connectedCount(), 2);
    const auto& tools = m_holder->toolModel()->rows();
    // "think" was connected after "ref", so the last row of the list belongs to it and also closes
    // its group.
    QCOMPARE(tools.back().serverId, QStringLiteral("think"));
    QVERIFY(tools.back().last);
    // One first flag for each of the two servers. A higher number would mean that a server's tools
    // are split over several groups.
    QCOMPARE(int(std::count_if(tools.begin(), tools.end(), [](const auto& r) { return r.first; })), 2);

    // Same pattern as the connect above: the loading flag has to be up as soon as the call
    // returns, before the event loop runs.
    auto refreshing = m_holder->refreshTools();
    QVERIFY(m_holder->isLoadingTools());
    awaitTask(std::move(refreshing));
    QVERIFY(!m_holder->isLoadingTools());
    QVERIFY(!m_holder->state().error);
    QCOMPARE(m_holder->connectedCount(), 2);

    awaitTask(m_holder->disconnectAll());
    // There is no settle() before these checks, so the count, the active id and the tool list must
    // be right by the time the task ends.
    QCOMPARE(m_holder->connectedCount(), 0);
    QVERIFY(!m_holder->state().activeServerId);
    QCOMPARE(m_holder->toolModel()->rowCount(), 0);
}

void TestMultiMcpNotifier::failures_data()
{
    QTest::addColumn<QString>("operation");  // "connect" or "test"
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expected");  // error text, or the test result's message
    QTest::newRow("unknown server") << "connect" << "nope" << "Unknown server \"nope\"";
    // k2 comes first although k1 is defined first: "needs" uses k2 and k1 in env and k1 again in
    // args. The names follow their use, env before args, and k1 is listed once despite its two
    // uses.
    QTest::newRow("missing inputs") << "connect" << "needs" << "Provide the following inputs before connecting: k2, k1";
    QTest::newRow("disabled") << "connect" << "off" << "Server \"off\" is disabled";
    QTest::newRow("test with missing inputs") << "test" << "needs" << "Missing inputs: k2, k1";
    // An empty expectation means that any non-empty message will do, since the wording of a failed
    // process start is not fixed here.
    QTest::newRow("test of a command that fails") << "test" << "broken" << "";
}

// A refused connect and a failed test report in different places: the connect leaves its reason in
// the holder's error, the test returns a result and keeps it under the server's id.
void TestMultiMcpNotifier::failures()
{
    QFETCH(QString, operation);
    QFETCH(QString, id);
    QFETCH(QString, expected);
    awaitTask(m_holder->loadConfiguration(document(QStringLiteral(R"(
        "needs": {"transport": "stdio", "command": "node", "args": ["${input:k1}"], "env": {"A": "${input:k2}", "B": "${input:k1}"}},
        "off": {"transport": "stdio", "command": "node", "enabled": false},
        "broken": {"transport": "stdio", "command": "/nonexistent/zarn-mcp-server"})"),
        QStringLiteral(R"([{"id": "k1"}, {"id": "k2"}])"))));
    // The card's query writes no state.
    QCOMPARE(m_holder->missingInputsOf(QStringLiteral("needs")), (QStringList{QStringLiteral("k2"), QStringLiteral("k1")}));
    // An unknown id also gives an empty list, so an empty answer does not prove that the server
    // exists. safeMissingInputs() differs: it sets an error for an unknown id.
    QVERIFY(m_holder->missingInputsOf(QStringLiteral("nope")).isEmpty());
    QVERIFY(!m_holder->state().error);

    if (operation == QLatin1String("connect")) {
        awaitTask(m_holder->connectToServer(id));
        QCOMPARE(m_holder->errorText(), expected);
        // The refusal paths must clear the marker too, or the card would show a connect that never
        // ends.
        QVERIFY(!m_holder->state().connectingServerId);
        QCOMPARE(m_holder->connectedCount(), 0);
    } else {
        const ServerTestResult result = awaitTask(m_holder->testServerConnection(id));
        QVERIFY(!result.success);
        // A failed test has no latency at all rather than 0, because 0 ms is a valid measurement
        // for a successful one.
        QVERIFY(!result.latencyMs);
        QVERIFY(!result.message.isEmpty());
        if (!expected.isEmpty())
            QCOMPARE(result.message, expected);
        QVERIFY(!m_holder->state().error);  // test outcomes stay on the card
        QCOMPARE(m_holder->state().testResults.value(id).message, result.message);
        QVERIFY(!m_holder->state().testingServerId);
    }
}

// An event from the service must merge its data into the holder without wiping the error of the
// last operation.
void TestMultiMcpNotifier::streamEventKeepsError()
{
    awaitTask(m_holder->loadConfiguration(document(QStringLiteral(R"("a": {"transport": "stdio", "command": "/nonexistent/zarn-mcp-server"})"),
                                                   QStringLiteral(R"([{"id": "k"}])"))));
    // A failing connect fires the service's streams itself; its reason is still there once they are in.
    awaitTask(m_holder->connectToServer(QStringLiteral("a")), 30000);
    QVERIFY(m_holder->hasError());
    const QString reason = m_holder->errorText();
    // Without this check the comparison further down could pass by comparing two empty strings.
    QVERIFY(!reason.isEmpty());
    QSignalSpy changed(m_holder.get(), &MultiMcpNotifier::stateChanged);
    // Goes to the service and not through the holder, so the new value can reach the holder only
    // as an event.
    awaitTask(m_service->updateInputValue(QStringLiteral("k"), QStringLiteral("v")));
    // Waiting for the value proves that the event has been merged; otherwise the error would be
    // compared before anything could have touched it.
    QTRY_COMPARE(m_holder->state().inputValues.value(QStringLiteral("k")), std::optional<QString>(QStringLiteral("v")));
    // Gives events that are still queued their chance to overwrite the error.
    QCoreApplication::processEvents();
    QCOMPARE(m_holder->errorText(), reason);
    // The person's next step clears it: dismissing, or another operation.
    m_holder->dismissError();
    QVERIFY(!m_holder->hasError());
    awaitTask(m_holder->connectToServer(QStringLiteral("nope")));
    QVERIFY(m_holder->hasError());
    // The error came from a connect, yet a refresh clears it: an operation starts with a clean
    // error whatever the previous one was. With no server connected the refresh itself succeeds.
    awaitTask(m_holder->refreshTools());
    QVERIFY(!m_holder->hasError());
}

// Each row names the complete list of property signals expected, so one signal too many fails as
// surely as a missing one. A loading flag that rises and falls again appears once in its row.
void TestMultiMcpNotifier::changeSignalsOnlyItsFields_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("signalled");
    QTest::newRow("error set") << "error" << QStringList{"errorChanged()", "hasErrorChanged()"};
    QTest::newRow("error dismissed") << "dismiss" << QStringList{"errorChanged()", "hasErrorChanged()"};
    // No error is set up for this row, so both dismissals have nothing to clear.
    QTest::newRow("dismissing no error") << "dismiss twice" << QStringList{};
    QTest::newRow("config loading flag") << "update unknown" << QStringList{"isConfigLoadingChanged()"};
    QTest::newRow("tools loading flag") << "refresh" << QStringList{"isLoadingToolsChanged()"};
    // The id changes from t1 to t2 and the name from "One" to "Two", so both signals are due.
    QTest::newRow("active server") << "make active" << QStringList{"activeServerIdChanged()", "activeServerNameChanged()"};
    // Both servers list the same tools: the catalogue keeps one of each name.
    QTest::newRow("disconnect one") << "disconnect" << QStringList{"connectedCountChanged()"};
    QTest::newRow("server added") << "add"
                                  << QStringList{"isConfigLoadingChanged()", "configurationTextChanged()", "serverCountChanged()"};
}

void TestMultiMcpNotifier::changeSignalsOnlyItsFields()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, signalled);
    awaitTask(m_holder->loadConfiguration(thinkingServers()));
    awaitTask(m_holder->connectToServer(QStringLiteral("t1")));
    awaitTask(m_holder->connectToServer(QStringLiteral("t2")));
    // Events from the two connects must be in before the recorder exists, or their signals would
    // be counted against the operation under test.
    settle();
    QVERIFY2(!m_holder->hasError(), qPrintable(m_holder->errorText()));
    QCOMPARE(m_holder->activeServerIdText(), QStringLiteral("t1"));
    // The error to be dismissed is set before recording starts, so that only its removal is
    // recorded.
    if (operation == QLatin1String("dismiss"))
        m_holder->safeMissingInputs(QStringLiteral("nope"));

    PropertySignals recorder(*m_holder, "stateChanged");
    // stateChanged() appears in none of the expected lists, so it gets a spy of its own.
    QSignalSpy whole(m_holder.get(), &MultiMcpNotifier::stateChanged);
    if (operation == QLatin1String("error")) {
        m_holder->safeMissingInputs(QStringLiteral("nope"));
        QCOMPARE(m_holder->errorText(), QStringLiteral("Unknown server \"nope\""));
    } else if (operation.startsWith(QLatin1String("dismiss"))) {
        m_holder->dismissError();
        if (operation == QLatin1String("dismiss twice")) {
            // Discards what the first dismissal recorded, leaving the second one to be judged
            // alone.
            recorder.take();
            m_holder->dismissError();
        }
        QVERIFY(!m_holder->hasError());
    } else if (operation == QLatin1String("update unknown")) {
        ServerForm form;
        form.id = QStringLiteral("ghost");
        form.name = QStringLiteral("Ghost");
        form.transport = QStringLiteral("stdio");
        form.command = QStringLiteral("y");
        awaitTask(m_holder->updateServer(QStringLiteral("ghost"), buildServerEntry(nullptr, form)));
    } else if (operation == QLatin1String("refresh")) {
        // The same tools come back, so the refresh must not report a changed tool count, only the
        // loading flag.
        const int tools = m_holder->toolCount();
        awaitTask(m_holder->refreshTools());
        QCOMPARE(m_holder->toolCount(), tools);
    } else if (operation == QLatin1String("make active")) {
        m_holder->setActiveServer(QStringLiteral("t2"));
        QCOMPARE(m_holder->activeServerName(), QStringLiteral("Two"));
    } else if (operation == QLatin1String("disconnect")) {
        awaitTask(m_holder->disconnectFromServer(QStringLiteral("t2")));
    } else if (operation == QLatin1String("add")) {
        ServerForm form;
        form.id = QStringLiteral("t3");
        form.name = QStringLiteral("Three");
        form.transport = QStringLiteral("stdio");
        form.command = QStringLiteral("y");
        awaitTask(m_holder->addServer(buildServerEntry(nullptr, form)));
    }
    // Some signals come with the service's events, such as serverCountChanged() after an add, so
    // the recorder is read after this wait.
    settle();
    if (operation == QLatin1String("add"))
        QCOMPARE(m_holder->serverCount(), 3);  // through the service's stream
    // "error" is the one row meant to end with an error; a failure in the others prints its text.
    QVERIFY2(operation == QLatin1String("error") || !m_holder->hasError(), qPrintable(m_holder->errorText()));
    QCOMPARE(recorder.take(), signalled);
    // This holds for the "dismiss twice" row too: the state is announced although no property
    // changed.
    QVERIFY(!whole.isEmpty());  // C++ observers hear of every change
}

// Covers the race between an event already on its way, with t1 as the active server, and a newer
// choice made in the holder.
void TestMultiMcpNotifier::mirrorKeepsNewerValue()
{
    awaitTask(m_holder->loadConfiguration(thinkingServers()));
    awaitTask(m_holder->connectToServer(QStringLiteral("t1")));
    awaitTask(m_holder->connectToServer(QStringLiteral("t2")));
    settle();
    QCOMPARE(m_holder->activeServerIdText(), QStringLiteral("t1"));
    // The service publishes its configuration; before that reaches the holder, the person picks
    // another active server. The screen keeps the newer choice.
    awaitTask(m_service->updateServers(m_service->servers()));
    // The order of these two calls is the point of the test. A settle() between them would let the
    // event in first, and nothing would compete with the choice.
    m_holder->setActiveServer(QStringLiteral("t2"));
    QCOMPARE(m_holder->activeServerIdText(), QStringLiteral("t2"));
    settle();
    // Service, holder and server row are all checked after the event has arrived, because an old
    // value could come back in one of them alone. Row 1 is t2.
    QCOMPARE(m_service->activeServerId(), std::optional<QString>(QStringLiteral("t2")));
    QCOMPARE(m_holder->activeServerIdText(), QStringLiteral("t2"));
    QCOMPARE(m_holder->serverModel()->rows()[1].active, true);
}

void TestMultiMcpNotifier::editorSignalsOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("signalled");
    QTest::newRow("name typed") << "name" << QStringList{"nameChanged()"};
    // remote depends on the transport. That it changes on the way to stdio shows that a new form
    // starts with a remote transport.
    QTest::newRow("local transport") << "stdio" << QStringList{"transportChanged()", "remoteChanged()"};
    QTest::newRow("url") << "url" << QStringList{"urlChanged()"};
    // The chips live in a model of their own, so adding one changes no property of the editor.
    QTest::newRow("header chip") << "header" << QStringList{};
    // The url is complained about, and not the command, because the new form is still on a remote
    // transport.
    QTest::newRow("empty form saved") << "save" << QStringList{"nameErrorChanged()", "idErrorChanged()", "urlErrorChanged()"};
}

// No configuration is loaded, so the editor works with a holder without servers.
void TestMultiMcpNotifier::editorSignalsOnlyWhatChanged()
{
    QFETCH(QString, change);
    QFETCH(QStringList, signalled);
    ServerEditor editor;
    editor.setProvider(m_holder.get());
    editor.startAdd();
    // Created after startAdd(), so that the signals of resetting the form are not counted.
    PropertySignals recorder(editor, "stateChanged");
    if (change == QLatin1String("name"))
        editor.setProperty("name", QStringLiteral("Mine"));
    else if (change == QLatin1String("stdio"))
        editor.setTransport(QStringLiteral("stdio"));
    else if (change == QLatin1String("url"))
        editor.setUrl(QStringLiteral("https://example.org/mcp"));
    else if (change == QLatin1String("header"))
        editor.addHeader(QStringLiteral("X-Trace"), QStringLiteral("on"));
    else
        QVERIFY(!editor.save());
    QCOMPARE(recorder.take(), signalled);
    // For the header row the signal list is empty, so this count is what proves that the chip was
    // added.
    QCOMPARE(editor.headerChips()->count(), change == QLatin1String("header") ? 1 : 0);
}

void TestMultiMcpNotifier::overlappingConnectsClearMarkers()
{
    awaitTask(m_holder->loadConfiguration(document(
        QStringLiteral(R"("ref": %1, "think": {"type": "bundled_isolate", "command": "zarn-thinking"})").arg(referenceEntry()))));
    auto first = m_holder->connectToServer(QStringLiteral("ref"));
    auto second = m_holder->connectToServer(QStringLiteral("think"));
    // One marker, held by the last one started.
    QCOMPARE(m_holder->state().connectingServerId, std::optional<QString>(QStringLiteral("think")));
    // Either connect may finish first, whatever order they are awaited in, so the marker is
    // checked only after both tasks have ended.
    awaitTask(std::move(second));
    awaitTask(std::move(first));
    QVERIFY(!m_holder->state().connectingServerId);
    settle();
    QCOMPARE(m_holder->connectedCount(), 2);
    // Which server becomes active depends on which connected first, so the holder is compared with
    // the service instead of with a fixed id.
    QCOMPARE(m_holder->activeServerIdText(), m_service->activeServerId().value_or(QString()));
}

void TestMultiMcpNotifier::configurationChanges()
{
    // The extra spaces after "a": are there on purpose: they would be lost if the holder wrote the
    // JSON anew instead of keeping the text.
    const QString text = document(QStringLiteral(R"("a":   {"transport": "stdio", "command": "x"})"));
    awaitTask(m_holder->loadConfiguration(text));
    QCOMPARE(m_holder->configurationText(), text);  // as passed
    QVERIFY(m_holder->hasConfiguration());

    // A load that fails leaves the earlier servers in place: "a" can still be toggled below.
    awaitTask(m_holder->loadConfiguration(QStringLiteral("{not json")));
    QVERIFY(m_holder->errorText().startsWith(QLatin1String("Invalid JSON")));
    QVERIFY(!m_holder->isConfigLoading());

    // Toggling an unknown id changes nothing and sets no error.
    awaitTask(m_holder->toggleServer(QStringLiteral("ghost"), false));
    awaitTask(m_holder->toggleServer(QStringLiteral("a"), false));
    settle();
    // The entry has no "enabled" key, which counts as enabled, so false can only come from the
    // toggle.
    QVERIFY(!m_holder->state().servers.front().enabled());
    QVERIFY(!m_holder->hasError());

    // An update of an unknown id sends nothing and ends the loading.
    ServerForm form;
    form.id = QStringLiteral("ghost");
    form.name = QStringLiteral("Ghost");
    form.transport = QStringLiteral("stdio");
    form.command = QStringLiteral("y");
    auto updating = m_holder->updateServer(QStringLiteral("ghost"), buildServerEntry(nullptr, form));
    awaitTask(std::move(updating));
    QVERIFY(!m_holder->isConfigLoading());
    // Updating does not add: "ghost" has not become a second server.
    QCOMPARE(m_holder->serverCount(), 1);

    awaitTask(m_holder->removeServer(QStringLiteral("a")));
    settle();
    QCOMPARE(m_holder->serverCount(), 0);

    awaitTask(m_holder->clearConfiguration(false));
    QVERIFY(!m_holder->hasConfiguration());
    QVERIFY(m_holder->configurationText().isEmpty());
    QVERIFY(!m_holder->state().activeServerId);
    // The stored entry is gone altogether; an empty text left under the key would fail here.
    QVERIFY(!serviceLocator().get<StorageService>().getString(QString::fromLatin1(MultiMcpService::kConfigurationKey)));
}

// The id is checked in two places, the editor before it sends and the holder when it adds, so a
// caller without the editor cannot replace a server by accident.
void TestMultiMcpNotifier::duplicateIdRefused()
{
    awaitTask(m_holder->loadConfiguration(document(QStringLiteral(R"("a": {"transport": "stdio", "command": "x", "name": "Mine"})"))));
    ServerEditor editor;
    editor.setProvider(m_holder.get());
    editor.startAdd();
    editor.setProperty("name", QStringLiteral("Other"));
    editor.setProperty("serverId", QStringLiteral("a"));
    editor.setTransport(QStringLiteral("stdio"));
    editor.setProperty("command", QStringLiteral("y"));
    // All other fields are filled in validly, so the id is the only reason left for the refusal.
    QVERIFY(!editor.save());
    QVERIFY(editor.idError().contains(QLatin1String("already exists")));

    // The holder refuses it too.
    ServerForm form;
    form.id = QStringLiteral("a");
    form.name = QStringLiteral("Other");
    form.transport = QStringLiteral("stdio");
    form.command = QStringLiteral("y");
    awaitTask(m_holder->addServer(buildServerEntry(nullptr, form)));
    QVERIFY(m_holder->errorText().contains(QLatin1String("already exists")));
    QVERIFY(!m_holder->isConfigLoading());
    // The name is still "Mine", so the refused entry overwrote nothing.
    QCOMPARE(m_holder->state().servers.front().name(), QStringLiteral("Mine"));
}

// Follows the key from the secret store to the saved configuration. The header carries the
// placeholder ${input:zarn_api_key}, and the key itself must not appear in the chip, the stored
// text or the log.
void TestMultiMcpNotifier::keyInjectionStoresReferenceOnly()
{
    // Starts before the key is saved, so messages written while saving it are searched too.
    LogCapture capture;
    const QString key = QStringLiteral("zk-live-0123456789abcdef");
    awaitTask(serviceLocator().get<SecureStorageService>().saveZarnApiKey(key));
    awaitTask(m_holder->loadConfiguration(document(QStringLiteral(R"("a": {"transport": "stdio", "command": "x"})"))));
    ServerEditor editor;
    editor.setProvider(m_holder.get());
    editor.startAdd();
    editor.setProperty("name", QStringLiteral("ZARN"));
    editor.setProperty("serverId", QStringLiteral("zarn"));
    editor.setTransport(QStringLiteral("http"));
    editor.setUrl(QStringLiteral("https://example.org/mcp"));
    QVERIFY(!editor.keyInjectionOffered());  // not the ZARN host
    // The host is read from the settings, so the test holds for whatever host is configured.
    editor.setUrl(QStringLiteral("https://") + serviceLocator().get<SettingsService>().zarnMcpHost() + QStringLiteral("/mcp"));
    QVERIFY(editor.keyInjectionOffered());
    QSignalSpy notices(&editor, &ServerEditor::notice);
    editor.injectKey();
    // The key is looked up asynchronously and the notice marks the end, so the chip is examined
    // only after it.
    QTRY_COMPARE(notices.count(), 1);
    QCOMPARE(notices.first().at(0).toString(), QStringLiteral("X-API-KEY header injected"));
    QCOMPARE(editor.headerChips()->count(), 1);
    QVERIFY(!editor.headerChips()->index(0).data(KeyValueChipModel::ChipTextRole).toString().contains(key));
    QVERIFY(editor.save());
    // save() returns true once the form is accepted, while the storing still runs; the stored text
    // is complete when the loading flag has dropped.
    QTRY_VERIFY(!m_holder->isConfigLoading());
    QVERIFY2(!m_holder->hasError(), qPrintable(m_holder->errorText()));

    const QString stored = serviceLocator().get<StorageService>().getString(QString::fromLatin1(MultiMcpService::kConfigurationKey)).value_or(QString());
    QVERIFY(stored.contains(QLatin1String("${input:zarn_api_key}")));
    QVERIFY(!stored.contains(key));
    // Nobody typed a value for the input, so the service must have found it in the secret store.
    QVERIFY(m_service->missingInputs(QStringLiteral("zarn")).isEmpty());
    // The loaded document had an empty inputs list, so this definition came with the injected
    // header. It is marked as a password.
    QVERIFY(std::any_of(m_service->inputs().begin(), m_service->inputs().end(),
                        [](const McpInputConfig& i) { return i.id == QLatin1String("zarn_api_key") && i.password; }));
    settle();
    QCOMPARE(m_holder->serverCount(), 2);
    QVERIFY(!capture.messages().join(QLatin1Char('\n')).contains(key));

    // Without a stored key the header stays as it was.
    awaitTask(serviceLocator().get<SecureStorageService>().remove(QStringLiteral("zarn_api_key")));
    // The same editor is used again: startAdd() must drop the earlier chip, or the count at the
    // end would be 1.
    editor.startAdd();
    editor.setTransport(QStringLiteral("http"));
    editor.injectKey();
    QTRY_COMPARE(notices.count(), 2);
    QCOMPARE(notices.last().at(0).toString(), QStringLiteral("No ZARN API key configured"));
    QCOMPARE(editor.headerChips()->count(), 0);
}

void TestMultiMcpNotifier::promptProtocolErrorInWords()
{
    awaitTask(m_holder->loadConfiguration(document(QStringLiteral(R"("ref": %1)").arg(referenceEntry()))));
    awaitTask(m_holder->connectToServer(QStringLiteral("ref")));
    QVERIFY2(!m_holder->hasError(), qPrintable(m_holder->errorText()));
    PromptExecutionController controller;
    controller.setProperty("provider", QVariant::fromValue(m_holder.get()));
    QVERIFY(controller.open(QStringLiteral("ref"), QStringLiteral("args-prompt")));
    // Read right after open() without waiting, so the arguments must already be known from the
    // prompt list fetched on connecting.
    QVERIFY(controller.arguments()->count() > 0);
    // The reference server refuses a prompt without its required argument: a protocol error.
    controller.execute();
    QTRY_VERIFY_WITH_TIMEOUT(!controller.executing(), 15000);
    QVERIFY(controller.hasError());
    // Only the first character is compared, so a change in the server's wording does not break the
    // test.
    QVERIFY2(controller.error().startsWith(QLatin1Char('[')), qPrintable(controller.error()));
    QVERIFY(!controller.hasResult());

    // The same controller runs again without being reopened, so the earlier error must neither
    // block the second run nor hide its result.
    controller.setArgument(QStringLiteral("city"), QStringLiteral("Paris"));
    controller.execute();
    QTRY_VERIFY_WITH_TIMEOUT(!controller.executing(), 15000);
    QVERIFY2(controller.hasResult(), qPrintable(controller.error()));
    QCOMPARE(controller.result(), QStringLiteral("What's weather in Paris?"));
}

void TestMultiMcpNotifier::resourceViews()
{
    // A remote server whose one resource has only a blob.
    TestHttpServer blobServer;
    QVERIFY(blobServer.listen(QHostAddress::LocalHost));
    // The announced capabilities are tools and resources, and the branches answer those lists and
    // the read. A method without a branch leaves the reply untouched.
    serveFakeMcpHttp(blobServer, [](const std::string& method, const Json&, Json& reply, auto&) {
        if (method == "initialize")
            reply["result"] = Json::parse(R"({"protocolVersion": "2025-03-26", "capabilities": {"tools": {}, "resources": {}},
                                              "serverInfo": {"name": "blobs", "version": "1"}})");
        else if (method == "tools/list")
            reply["result"] = Json::parse(R"({"tools": []})");
        else if (method == "resources/list")
            reply["result"] = Json::parse(R"({"resources": [{"uri": "blob://one", "name": "one", "mimeType": "image/png"}]})");
        else if (method == "resources/read")
            reply["result"] = Json::parse(R"({"contents": [{"uri": "blob://one", "mimeType": "image/png", "blob": "iVBORw0KGgo="}]})");
    });
    awaitTask(m_holder->loadConfiguration(document(QStringLiteral(R"("ref": %1, "blobs": {"transport": "http", "url": "%2/mcp"})")
                                                       .arg(referenceEntry(), blobServer.baseUrl()))));
    awaitTask(m_holder->connectToServer(QStringLiteral("ref")));
    awaitTask(m_holder->connectToServer(QStringLiteral("blobs")));
    QVERIFY2(!m_holder->hasError(), qPrintable(m_holder->errorText()));

    ResourceContentController controller;
    controller.setProperty("provider", QVariant::fromValue(m_holder.get()));
    // The MIME type comes from the caller, who has it from the resource list.
    controller.open(QStringLiteral("blobs"), QStringLiteral("blob://one"), QStringLiteral("image/png"));
    QVERIFY(controller.loading());
    QTRY_VERIFY_WITH_TIMEOUT(!controller.loading(), 15000);
    // Having content and having text are different things: the read succeeded, but a blob gives no
    // text, so the content is empty and the view is Empty even though the type is an image.
    QVERIFY(controller.hasContent());
    QCOMPARE(controller.content(), QString());
    QCOMPARE(controller.view(), ResourceContentController::Empty);

    // A markdown document of the reference server.
    const auto& resources = m_holder->resourceModel()->rows();
    // Searches by type instead of naming a URI, so the test does not depend on one particular
    // document of the reference server.
    const auto markdown = std::find_if(resources.begin(), resources.end(), [](const auto& r) {
        return r.serverId == QLatin1String("ref") && r.mimeType.contains(QLatin1String("markdown"));
    });
    QVERIFY(markdown != resources.end());
    // Reuses the controller, so the Empty view of the blob must give way to the new document's
    // view.
    controller.open(markdown->serverId, markdown->uri, markdown->mimeType);
    QTRY_VERIFY_WITH_TIMEOUT(!controller.loading(), 15000);
    QVERIFY(!controller.content().isEmpty());
    QCOMPARE(controller.view(), ResourceContentController::Markdown);

    // A resource the server does not list fails in words.
    controller.open(QStringLiteral("ref"), QStringLiteral("demo://nowhere"), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!controller.loading(), 15000);
    QVERIFY(controller.hasError());
    QVERIFY(controller.error().contains(QLatin1String("not found on server")));
}

#endif

// The class is declared in a .cpp file, so moc's output for it has to be included here, after the
// class definition.
QTEST_MAIN(TestMultiMcpNotifier)
#include "test_multi_mcp_notifier.moc"
