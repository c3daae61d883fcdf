// The configuration card and the secure inputs card against the real state holder and connection
// service (temporary preferences, in-memory secret store): load, clear, the shipped-server import,
// the templates' inputs, and that text typed but not yet applied survives unrelated state changes.
#include "composition/built_in_servers.h"
#include "core/logging/logger_service.h"
#include "core/services/bundled_mcp_service.h"
#include "core/services/environment_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "features/mcp_management/domain/configuration_templates.h"
#include "features/mcp_management/presentation/configuration_card_controller.h"
#include "features/mcp_management/presentation/multi_mcp_notifier.h"
#include "features/mcp_management/presentation/secure_input_list_model.h"
#include "await_task.h"
#include "fake_process_runner.h"
#include "fake_secret_store.h"
#include "log_capture.h"
#include "temp_preferences.h"

#include <QAbstractItemModelTester>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

// Text goes from the card through the state holder to the connection service, and the changes come
// back from the holder to both the card and the inputs list. The slots set a text, await the
// card's coroutine and then compare all these ends. The service, holder, card and list are made
// anew for each run, while the storage, settings and secret services live in the locator for the
// whole class, so init() has to wipe what earlier runs left in them.
class TestConfigurationCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void loadTrimsAndShowsTheLoadedText();
    void loadRefusals_data();
    void loadRefusals();
    void typedConfigurationSurvivesConnectionEvents();
    void storedTextChangesReachTheEditor();
    void compactStoredTextShownIndented_data();
    void compactStoredTextShownIndented();
    void templateInputRequiredUntilSaved();
    void failedSaveKeepsTheEdit();
    void clearDeletesInputsOnlyWhenAsked_data();
    void clearDeletesInputsOnlyWhenAsked();
    void importWithoutNodeAsksForNothing();
    void importOfAnEmptyList();
    void importStoresTheKeyThroughItsInput();
    void importFromTheShippedService();

private:
    // Lives as long as the test object, since the stored preferences are shared by all slots. The
    // secrecy checks search this folder.
    std::unique_ptr<TempPreferencesFolder> m_folder;
    // Shared with the fake store, which is handed over to the secure storage service. Through this
    // pointer the tests still read what was stored, see the order of operations and make the store
    // fail.
    std::shared_ptr<FakeSecretStore::Contents> m_secrets = std::make_shared<FakeSecretStore::Contents>();
    // The order of these four follows their dependencies: the holder refers to the service, and
    // the card and the list refer to the holder.
    std::unique_ptr<MultiMcpService> m_service;
    std::unique_ptr<MultiMcpNotifier> m_holder;
    std::unique_ptr<ConfigurationCardController> m_card;
    std::unique_ptr<SecureInputListModel> m_inputs;
};

#ifndef Q_MOC_RUN

namespace {

// This is one member of the "servers" object and not a whole JSON document, so that further
// members can be appended after a comma before document() puts the braces around it.
constexpr const char* kThinking = R"("think": {"type": "bundled_isolate", "name": "Thinking", "command": "zarn-thinking"})";

// The result is one line with a space after each colon and comma. That form matters: the editor
// shows it as it is, while text without any spaces is shown indented. Both arguments are filled in
// by one call, so a percent sign in the first is not taken for a place marker.
QString document(const QString& servers, const QString& inputs = QStringLiteral("[]"))
{
    return QStringLiteral(R"({"servers": {%1}, "inputs": %2})").arg(servers, inputs);
}

// Lets queued service events arrive.
void settle() { QTest::qWait(50); }

// The coroutines take their arguments by value, so the values are kept in the coroutine's own
// frame and can't dangle when the caller's are gone.
QCoro::Task<bool> answer(bool value) { co_return value; }
QCoro::Task<std::vector<Json>> configsTask(std::vector<Json> configs) { co_return configs; }

// Builds a source that answers without running a process. The pointer configCalls must stay valid
// for as long as the source can be called; the tests pass a local and finish the import before
// they return.
ConfigurationCardController::BundledSource fakeSource(bool node, std::vector<Json> configs, int* configCalls)
{
    ConfigurationCardController::BundledSource source;
    // The lambdas call the coroutines above and are not coroutines themselves. A coroutine lambda
    // would reach its captures through the lambda object, which may no longer exist when it
    // resumes.
    source.isNodeAvailable = [node] { return answer(node); };
    source.defaultConfigs = [configs, configCalls] {
        // Counted at the call and not when the task is awaited, so even a task that was asked for
        // and then dropped would show.
        ++*configCalls;
        return configsTask(configs);
    };
    return source;
}

// Every file under the folder holds none of the text.
bool noFileHolds(const QString& folder, const QString& text)
{
    // Hidden files and subfolders are included, so a temporary or dotted file would be found as
    // well.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            return false;
    }
    return true;
}

// The pointer leads into the model's own rows, so it is good only until they change; the tests
// look the row up again after a save. It is null for an unknown id, and the calls that use the
// result at once rely on the row being there.
const SecureInputListModel::Row* rowOf(const SecureInputListModel& model, const QString& id)
{
    for (const auto& row : model.rows())
        if (row.input.id == id)
            return &row;
    return nullptr;
}

}  // namespace

// Runs once, before the first init(). The temporary folder has to exist before the storage is
// initialised, and the secret store must be replaced by the fake before anything asks for a
// secret.
void TestConfigurationCard::initTestCase()
{
    registerBuiltInServers();
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    m_folder = std::make_unique<TempPreferencesFolder>();
    serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("MCP_SERVER_TIMEOUT=15000\nDEBUG_MODE=false\n"));
    awaitTask(serviceLocator().get<StorageService>().init());
    serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_secrets));
    awaitTask(serviceLocator().get<SettingsService>().init());
}

// Qt Test calls this before each slot and, for slots with a table, before each row, so no row sees
// the secrets or the configuration of the one before.
void TestConfigurationCard::init()
{
    m_secrets->values.clear();
    m_secrets->operations.clear();
    // A failure set by one test would otherwise make the next one's secret operations fail as
    // well.
    m_secrets->failure.reset();
    m_secrets->failOnlyKey.clear();
    m_service = std::make_unique<MultiMcpService>(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(),
                                                  serviceLocator().get<SettingsService>(), serviceLocator().get<EnvironmentService>());
    // The storage service outlives the test, so the last configuration may still be in it. It is
    // cleared before the holder is made, because a new holder starts from what the service has.
    awaitTask(m_service->clearConfiguration());
    m_holder = std::make_unique<MultiMcpNotifier>(*m_service, serviceLocator().get<SecureStorageService>());
    m_card = std::make_unique<ConfigurationCardController>();
    m_card->setProvider(m_holder.get());
    m_inputs = std::make_unique<SecureInputListModel>();
    // The tester is a child of the model it watches, so it is deleted together with it and needs
    // no member of its own.
    new QAbstractItemModelTester(m_inputs.get(), QAbstractItemModelTester::FailureReportingMode::QtTest, m_inputs.get());
    m_inputs->setProvider(m_holder.get());
}

// The service is shut down while the holder is still there to receive its last events. After that,
// whatever refers to an object is destroyed before that object: list and card, then holder, then
// service. Qt Test also calls this after a failed check, so a test that stops early is still taken
// down in this order.
void TestConfigurationCard::cleanup()
{
    awaitTask(m_service->shutdown());
    m_inputs.reset();
    m_card.reset();
    m_holder.reset();
    m_service.reset();
}

void TestConfigurationCard::loadTrimsAndShowsTheLoadedText()
{
    QSignalSpy notices(m_card.get(), &ConfigurationCardController::notice);
    QSignalSpy replaced(m_card.get(), &ConfigurationCardController::editorTextReplaced);
    const QString text = document(QLatin1String(kThinking));
    // The blank lines and spaces around the document must be gone from the stored text and from
    // the editor. As the text differs from what was typed, the editor has to be told.
    m_card->setText(QStringLiteral("\n\n  ") + text + QStringLiteral("\n\n"));
    awaitTask(m_card->runLoad());

    QCOMPARE(m_holder->configurationText(), text);
    QCOMPARE(m_service->servers().size(), std::size_t(1));
    QCOMPARE(m_card->text(), text);
    QVERIFY(!replaced.isEmpty());
    // How often the editor is told is left open; what counts is that the last text it gets is the
    // trimmed one.
    QCOMPARE(replaced.last().at(0).toString(), text);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0].at(0).toString(), QStringLiteral("Configuration loaded successfully!"));
    QCOMPARE(notices[0].at(2).toBool(), true);  // success style
    QCOMPARE(notices[0].at(3).toInt(), 2000);
    QCOMPARE(m_card->countsLine(), QStringLiteral("Loaded servers: 1 · Inputs: 0"));

    // French texts follow the page's language.
    m_card->setLocaleName(QStringLiteral("fr"));
    // The same text is loaded a second time, and it must report success again, now in the page's
    // language.
    awaitTask(m_card->runLoad());
    QCOMPARE(notices.last().at(0).toString(), QStringLiteral("Configuration chargée avec succès !"));
}

// Each row fills either the notice or the dialog, and the slot expects the other signal not to
// come at all. The dialog texts are only the start of the message, since the parser's details
// follow.
void TestConfigurationCard::loadRefusals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("blank") << " \n\t " << "Paste a configuration JSON before loading." << "";
    // This is valid JSON with a wrong member, while the last row is not JSON at all; the two are
    // told apart by the start of the message.
    QTest::newRow("no configuration") << R"({"servers": 5})" << ""
                                      << "Configuration error: Failed to parse configuration: ";
    QTest::newRow("not JSON") << "{servers" << "" << "Configuration error: Invalid JSON: ";
}

void TestConfigurationCard::loadRefusals()
{
    QFETCH(QString, text);
    QFETCH(QString, notice);
    QFETCH(QString, dialog);
    // A valid configuration is loaded first, so that there is something a refused load could
    // damage. It goes through the holder and not the card, and the spies are made after it, so it
    // doesn't count as a notice or a change.
    awaitTask(m_holder->loadConfiguration(document(QLatin1String(kThinking))));
    const QString before = m_holder->configurationText();
    QSignalSpy notices(m_card.get(), &ConfigurationCardController::notice);
    QSignalSpy dialogs(m_card.get(), &ConfigurationCardController::configurationError);
    QSignalSpy changes(m_holder.get(), &MultiMcpNotifier::stateChanged);
    m_card->setText(text);
    awaitTask(m_card->runLoad());

    QCOMPARE(notices.size(), notice.isEmpty() ? 0 : 1);
    if (!notice.isEmpty())
        QCOMPARE(notices[0].at(0).toString(), notice);
    QCOMPARE(dialogs.size(), dialog.isEmpty() ? 0 : 1);
    if (!dialog.isEmpty())
        QVERIFY2(dialogs[0].at(0).toString().startsWith(dialog), qPrintable(dialogs[0].at(0).toString()));
    // A refused text must be stopped before it reaches the holder's state: not even a change that
    // is taken back afterwards is allowed.
    QCOMPARE(changes.size(), 0);
    QCOMPARE(m_holder->configurationText(), before);
    // What the user typed stays where it was.
    QCOMPARE(m_card->text(), text);
}

void TestConfigurationCard::typedConfigurationSurvivesConnectionEvents()
{
    awaitTask(m_card->runLoad());  // nothing typed: only the notice
    m_card->setText(document(QLatin1String(kThinking)));
    awaitTask(m_card->runLoad());
    QSignalSpy replaced(m_card.get(), &ConfigurationCardController::editorTextReplaced);

    // The typed text has one server more than the loaded one, so the card's text and the holder's
    // differ during the events that follow.
    const QString typed = document(QLatin1String(kThinking) + QStringLiteral(R"(, "second": {"type": "bundled_isolate", "command": "zarn-time"})"));
    m_card->setText(typed);
    // Connection events: the holder's state changes several times.
    QSignalSpy changes(m_holder.get(), &MultiMcpNotifier::stateChanged);
    awaitTask(m_holder->connectToServer(QStringLiteral("think")));
    settle();
    QVERIFY(m_holder->connectedCount() == 1);
    // Without this check the next one could pass simply because no event arrived. At least two
    // state changes have to go by without the editor being written to.
    QVERIFY(changes.size() >= 2);
    QCOMPARE(replaced.size(), 0);
    QCOMPARE(m_card->text(), typed);

    // The text that survived is still what gets loaded: two servers now, where the first load had
    // one.
    awaitTask(m_card->runLoad());
    QCOMPARE(m_service->servers().size(), std::size_t(2));
    QCOMPARE(m_holder->configurationText(), typed);
}

// The counterpart of the test above: an event that leaves the stored document alone keeps the
// typed text, but a changed document replaces it, even when the text there was never loaded.
void TestConfigurationCard::storedTextChangesReachTheEditor()
{
    m_card->setText(document(QLatin1String(kThinking)));
    awaitTask(m_card->runLoad());
    m_card->setText(QStringLiteral("typed, not loaded"));
    QSignalSpy replaced(m_card.get(), &ConfigurationCardController::editorTextReplaced);

    // A server added through the dialog rewrites the stored document: the editor follows it, so
    // that a later Replace does not drop the new server.
    McpServerConfig added = McpServerConfig::fromJson(QStringLiteral("time"), Json::parse(R"({"type": "bundled_isolate", "command": "zarn-time"})"));
    awaitTask(m_holder->addServer(added));
    QCOMPARE(replaced.size(), 1);
    // The editor must show exactly what the service stored. The value is optional, and reading it
    // here relies on the configuration that was loaded above.
    QCOMPARE(m_card->text(), *m_service->configurationJson());
    QVERIFY(m_card->text().contains(QLatin1String("\"time\"")));
    // Loading the editor's text back must keep both think and time. With the old text in the
    // editor, this load would have removed time again.
    awaitTask(m_card->runLoad());
    QCOMPARE(m_service->servers().size(), std::size_t(2));

    // The argument says whether the stored inputs are deleted too; here only the configuration
    // goes. The editor is emptied and told so, and the counts line disappears with the
    // configuration.
    awaitTask(m_card->runClear(false));
    QCOMPARE(m_card->text(), QString());
    QCOMPARE(replaced.last().at(0).toString(), QString());
    QVERIFY(!m_holder->hasConfiguration());
    QCOMPARE(m_card->countsLine(), QString());
}

void TestConfigurationCard::compactStoredTextShownIndented_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("indented");
    const QString compact = QStringLiteral(R"({"servers":{"think":{"type":"bundled_isolate","command":"zarn-thinking"}},"inputs":[]})");
    // Only text without any spacing is indented for display. The next two rows hold a form that
    // somebody chose, on one line or already indented, and it must come through unchanged.
    QTest::newRow("compact, as the registry's reload stores it") << compact << true;
    QTest::newRow("one line with spaces, as typed") << document(QLatin1String(kThinking)) << false;
    QTest::newRow("already indented") << QString::fromStdString(Json::parse(compact.toStdString()).dump(2)) << false;
}

void TestConfigurationCard::compactStoredTextShownIndented()
{
    QFETCH(QString, stored);
    QFETCH(bool, indented);
    // The expected text is made from the stored one by the same two-space dump, so the third row,
    // which is already in that form, would stay the same either way.
    const QString shown = indented ? QString::fromStdString(Json::parse(stored.toStdString()).dump(2)) : stored;
    // Loaded by the service itself, as the registry's reload at start-up does; the state holder and
    // the page made afterwards start from it.
    awaitTask(m_service->loadConfiguration(stored));
    // This second holder is made after the load and has seen none of its events, so it must take
    // its text from the service. The controller below is declared after it and so is destroyed
    // first.
    MultiMcpNotifier restarted(*m_service, serviceLocator().get<SecureStorageService>());
    QCOMPARE(restarted.configurationText(), stored);
    ConfigurationCardController reopened;
    reopened.setProvider(&restarted);
    QCOMPARE(reopened.text(), shown);
    // The stored document keeps its own form; the shown text loads as the same configuration.
    QCOMPARE(serviceLocator().get<StorageService>().getString(QStringLiteral("mcp_configuration")), std::optional<QString>(stored));
    reopened.setText(reopened.text());
    awaitTask(reopened.runLoad());
    QCOMPARE(m_service->servers().size(), std::size_t(1));
    QCOMPARE(m_service->servers().front().id(), QStringLiteral("think"));
}

// Follows one credential from being required, through typing and an unrelated connection, to being
// stored, and then searches the log and the files for it.
void TestConfigurationCard::templateInputRequiredUntilSaved()
{
    // Capturing starts before the secret is typed, so the check at the end covers every message
    // since then.
    LogCapture log;
    const QString secret = QStringLiteral("template-secret-0123456789");
    QSignalSpy saved(m_inputs.get(), &SecureInputListModel::saved);
    QCOMPARE(m_inputs->emptyText(), QStringLiteral("Load a configuration to see any required credentials or headers."));
    // The template as the editor's menu applies it, plus the thinking server for connection events.
    Json withThinking = Json::parse(configuration_templates::serverWithInputs().toStdString());
    // The template's own server needs API_KEY, which is not stored yet. The thinking server needs
    // no input, so it can be connected to cause state changes while the key is still missing.
    withThinking["servers"]["think"] = Json::parse(R"({"type": "bundled_isolate", "command": "zarn-thinking"})");
    m_card->setText(QString::fromStdString(withThinking.dump(2)));
    awaitTask(m_card->runLoad());
    settle();

    QCOMPARE(m_inputs->count(), 1);
    const SecureInputListModel::Row* row = rowOf(*m_inputs, QStringLiteral("API_KEY"));
    QVERIFY(row);
    // The list names the servers that still lack the value and not all that refer to it: it is
    // empty again once the key is saved.
    QCOMPARE(row->requiredBy, QStringList{QStringLiteral("api_server")});
    QVERIFY(row->input.password);
    QCOMPARE(row->input.description.value_or(QString()), QStringLiteral("API key for authentication"));
    QCOMPARE(m_inputs->data(m_inputs->index(0), SecureInputListModel::RequiredRole).toBool(), true);
    // The first row is api_server, because the template lists it before the thinking server was
    // added.
    QCOMPARE(m_holder->serverModel()->rows()[0].missingInputs, QStringList{QStringLiteral("API_KEY")});
    QCOMPARE(m_card->countsLine(), QStringLiteral("Loaded servers: 2 · Inputs: 1"));

    // Typing marks the row edited; typing back the stored value clears it.
    m_inputs->edit(QStringLiteral("API_KEY"), QStringLiteral("x"));
    QVERIFY(rowOf(*m_inputs, QStringLiteral("API_KEY"))->edited());
    // Nothing is stored for this input yet, so emptying the field brings it back to the stored
    // state and the row no longer counts as edited.
    m_inputs->edit(QStringLiteral("API_KEY"), QString());
    QVERIFY(!rowOf(*m_inputs, QStringLiteral("API_KEY"))->edited());

    // A secret typed, then a connection event, then Enter: what the field shows is stored.
    m_inputs->edit(QStringLiteral("API_KEY"), secret);
    awaitTask(m_holder->connectToServer(QStringLiteral("think")));
    settle();
    QCOMPARE(m_holder->connectedCount(), 1);
    // The connection refreshed the holder's state, yet the row must keep the typed text, since
    // saveInput() takes no value and stores what the row holds.
    QCOMPARE(rowOf(*m_inputs, QStringLiteral("API_KEY"))->text, secret);
    QVERIFY(awaitTask(m_inputs->saveInput(QStringLiteral("API_KEY"))));
    // The secret's name in the store is the input's id after the prefix mcp_input_.
    QCOMPARE(m_secrets->values.value(QStringLiteral("mcp_input_API_KEY")), secret);
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved[0].at(0).toString(), QStringLiteral("API_KEY saved"));
    settle();
    // Looked up again, because the save may have rebuilt the rows and the earlier pointer would
    // then lead nowhere.
    row = rowOf(*m_inputs, QStringLiteral("API_KEY"));
    QVERIFY(row->requiredBy.isEmpty());
    QVERIFY(!row->edited());
    QVERIFY(m_holder->serverModel()->rows()[0].missingInputs.isEmpty());

    // Enter without an edit saves again and says so.
    QVERIFY(awaitTask(m_inputs->saveInput(QStringLiteral("API_KEY"))));
    QCOMPARE(saved.size(), 2);
    QVERIFY(!log.anyContains(secret));
    QVERIFY(noFileHolds(m_folder->path(), secret));
}

void TestConfigurationCard::failedSaveKeepsTheEdit()
{
    m_card->setText(configuration_templates::serverWithInputs());
    awaitTask(m_card->runLoad());
    settle();
    QSignalSpy saved(m_inputs.get(), &SecureInputListModel::saved);
    // The failure is set after the load, so that only the save meets it. Both fields are reset by
    // init().
    m_secrets->failOnlyKey = QStringLiteral("mcp_input_API_KEY");
    m_secrets->failure = SecretStoreError{SecretStoreError::Kind::Unavailable, QStringLiteral("The keyring is locked")};
    m_inputs->edit(QStringLiteral("API_KEY"), QStringLiteral("typed"));
    // The caller learns of the failure through the result and the holder's error, not through an
    // exception. The saved signal must stay silent, so that no success is shown.
    QVERIFY(!awaitTask(m_inputs->saveInput(QStringLiteral("API_KEY"))));
    settle();
    QCOMPARE(saved.size(), 0);
    QVERIFY(m_holder->hasError());
    const SecureInputListModel::Row* row = rowOf(*m_inputs, QStringLiteral("API_KEY"));
    QCOMPARE(row->text, QStringLiteral("typed"));
    // The row stays edited and the server still counts as lacking the key, so the user can try
    // again without typing it anew.
    QVERIFY(row->edited());
    QVERIFY(!row->requiredBy.isEmpty());
    // An unknown input saves nothing.
    QVERIFY(!awaitTask(m_inputs->saveInput(QStringLiteral("nope"))));
}

void TestConfigurationCard::clearDeletesInputsOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("deleteInputs");
    QTest::newRow("keep stored inputs") << false;
    QTest::newRow("delete stored inputs") << true;
}

void TestConfigurationCard::clearDeletesInputsOnlyWhenAsked()
{
    QFETCH(bool, deleteInputs);
    m_card->setText(configuration_templates::serverWithInputs());
    awaitTask(m_card->runLoad());
    // The value is stored through the holder, without going through a row, so that there is a
    // secret which clearing can keep or delete.
    awaitTask(m_holder->updateInputValue(QStringLiteral("API_KEY"), QStringLiteral("kept-or-not")));
    settle();
    awaitTask(m_card->runClear(deleteInputs));
    settle();
    // With false the secret is still in the store, with true it is gone.
    QCOMPARE(m_secrets->values.contains(QStringLiteral("mcp_input_API_KEY")), !deleteInputs);
    // The rows go away in both cases: they follow the inputs that the configuration declares, not
    // the secrets that are stored.
    QCOMPARE(m_inputs->count(), 0);
    QCOMPARE(m_inputs->emptyText(), QStringLiteral("Load a configuration to see any required credentials or headers."));
    QCOMPARE(m_card->text(), QString());
}

void TestConfigurationCard::importWithoutNodeAsksForNothing()
{
    int configCalls = 0;
    m_card->setBundledSource(fakeSource(false, {}, &configCalls));
    QSignalSpy dialogs(m_card.get(), &ConfigurationCardController::nodeRequired);
    QSignalSpy notices(m_card.get(), &ConfigurationCardController::notice);
    awaitTask(m_card->runImport());
    QCOMPARE(dialogs.size(), 1);
    QCOMPARE(dialogs[0].at(0).toString(), QStringLiteral("Node.js Required"));
    QCOMPARE(dialogs[0].at(1).toString(),
             QStringLiteral("Bundled MCP servers require Node.js to run. Please install Node.js v20+ and restart the app.\n\n"
                            "Download from: https://nodejs.org/"));
    // Node.js is checked first, and without it the default configurations are not even asked for.
    QCOMPARE(configCalls, 0);
    QCOMPARE(notices.size(), 0);
    // The early return must also end the importing state, or the page would stay busy.
    QVERIFY(!m_card->importing());
    QVERIFY(!m_holder->hasConfiguration());
}

void TestConfigurationCard::importOfAnEmptyList()
{
    int configCalls = 0;
    m_card->setBundledSource(fakeSource(true, {}, &configCalls));
    QSignalSpy notices(m_card.get(), &ConfigurationCardController::notice);
    awaitTask(m_card->runImport());
    // The source was asked once and had nothing to give. That is reported as a notice, and no
    // empty configuration is loaded in its place.
    QCOMPARE(configCalls, 1);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0].at(0).toString(), QStringLiteral("No bundled servers found"));
    QVERIFY(!m_holder->hasConfiguration());
}

// The first server carries its key as plain text in a header. The import must move the key to the
// secret store and leave only a reference to it in everything that is shown or written.
void TestConfigurationCard::importStoresTheKeyThroughItsInput()
{
    LogCapture log;
    const QString key = QStringLiteral("zarn-backend-literal-0123456789");
    std::vector<Json> configs{
        Json::parse(QStringLiteral(R"({"id": "zarn", "transport": "http", "url": "https://mcp.test/mcp",
                                       "headers": {"Accept": "application/json", "X-API-KEY": "%1"}})").arg(key).toStdString()),
        Json::parse(R"({"id": "think", "type": "bundled_isolate", "command": "zarn-thinking", "args": [], "env": {}})")};
    int configCalls = 0;
    m_card->setBundledSource(fakeSource(true, configs, &configCalls));
    QSignalSpy notices(m_card.get(), &ConfigurationCardController::notice);
    QSignalSpy replaced(m_card.get(), &ConfigurationCardController::editorTextReplaced);
    awaitTask(m_card->runImport());
    settle();

    QVERIFY2(!m_holder->hasError(), qPrintable(m_holder->errorText()));
    QCOMPARE(m_secrets->values.value(QStringLiteral("mcp_input_zarn_api_key")), key);
    // Stored before the configuration that names it was loaded (whose load reads it).
    const qsizetype written = m_secrets->operations.indexOf(QStringLiteral("write mcp_input_zarn_api_key"));
    const qsizetype read = m_secrets->operations.indexOf(QStringLiteral("read mcp_input_zarn_api_key"));
    QVERIFY(written >= 0 && read > written);
    QVERIFY(m_holder->configurationText().contains(QLatin1String("\"X-API-KEY\": \"${input:zarn_api_key}\"")));
    QVERIFY(!m_holder->configurationText().contains(key));
    QVERIFY(!m_card->text().contains(key));
    // Each text the editor was given is searched, not just the last one, so the key may not appear
    // even for a moment.
    for (const QVariantList& call : std::as_const(replaced))
        QVERIFY(!call.at(0).toString().contains(key));
    QVERIFY(noFileHolds(m_folder->path(), key));
    QVERIFY(!log.anyContains(key));
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0].at(0).toString(), QStringLiteral("Loaded 2 bundled server(s) successfully!"));
    QCOMPARE(notices[0].at(3).toInt(), 3000);
    // The key is already stored when the configuration is loaded, so neither the service nor the
    // inputs list may ask the user for it.
    QVERIFY(m_service->missingInputs(QStringLiteral("zarn")).isEmpty());
    QVERIFY(rowOf(*m_inputs, QStringLiteral("zarn_api_key"))->requiredBy.isEmpty());
}

// Runs the same import with the real shipped service, where only the processes are faked. The
// test's own service is passed to it, so that both work with the same connections.
void TestConfigurationCard::importFromTheShippedService()
{
    const QString key = QStringLiteral("zarn-backend-stored-0123456789");
    // The key is saved as the application's own key before the import, which then has to store it
    // under the input's name as well.
    awaitTask(serviceLocator().get<SecureStorageService>().saveZarnApiKey(key));
    QTemporaryDir support;
    auto script = std::make_shared<FakeProcessScript>();
    // Node prints its version in this form, so the check for version 20 or later is met without
    // Node being installed.
    script->add(0, "v20.1.0\n");
    BundledMcpService::Platform platform;
    platform.processRunners = FakeProcessRunner::factory(script);
    platform.supportFolder = support.path();
    platform.programFolder = support.path();
    platform.mcp = m_service.get();
    BundledMcpService shipped(serviceLocator().get<LoggerService>(), serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(), platform);
    m_card->setBundledSource(ConfigurationCardController::BundledSource::from(shipped));
    awaitTask(m_card->runImport());
    settle();

    QVERIFY2(!m_holder->hasError(), qPrintable(m_holder->errorText()));
    // The result is compared member by member and not as text, because the list of shipped servers
    // may grow.
    const Json loaded = Json::parse(m_holder->configurationText().toStdString());
    // This has to be checked before the members are read: the document is const, and reading an
    // absent member of a const object with [] is undefined.
    QVERIFY(loaded["servers"].contains("zarn"));
    QCOMPARE(loaded["servers"]["zarn"]["command"], Json(nullptr));
    QCOMPARE(loaded["servers"]["zarn"]["headers"]["X-API-KEY"], Json("${input:zarn_api_key}"));
    QCOMPARE(loaded["inputs"], Json::parse(R"([{"id": "zarn_api_key", "type": "password"}])"));
    // Counted so that the loop can't pass by finding no shipped server to look at.
    int workers = 0;
    for (const auto& [id, entry] : loaded["servers"].items()) {
        if (id == "zarn")
            continue;
        ++workers;
        QCOMPARE(entry["type"], Json("bundled_isolate"));
    }
    QVERIFY(workers >= 1);
    QVERIFY(!m_holder->configurationText().contains(key));
    QCOMPARE(m_secrets->values.value(QStringLiteral("mcp_input_zarn_api_key")), key);
    QVERIFY(m_service->missingInputs(QStringLiteral("zarn")).isEmpty());
}

#endif

QTEST_MAIN(TestConfigurationCard)
#include "test_configuration_card.moc"
