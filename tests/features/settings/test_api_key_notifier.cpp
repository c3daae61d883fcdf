// The API keys and backend accounts holder over an in-memory secret store, real preferences in a
// temporary folder and a counting stand-in for the shipped servers' re-initialisation.
#include "await_task.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "fake_secret_store.h"
#include "features/settings/presentation/api_key_notifier.h"
#include "log_capture.h"
#include "temp_preferences.h"

#include <QCoroTimer>
#include <QTest>
#include <QUuid>

using namespace zarn;
using zarn::test::awaitTask;
using zarn::test::FakeSecretStore;
using zarn::test::LogCapture;
using zarn::test::TempPreferencesFolder;

namespace {

// Drives the holder of keys and accounts against a fake secret store and checks what it wrote
// there, what it shows, and how often the servers were restarted. The init() slot rebuilds
// storage, settings and store before a test, then makeHolder() wires a holder to them and waits
// for its first load. Tests seed m_secrets before that load, or set its failure and the m_reinit
// switches later, because both are consulted at the moment of a call. The holder's operations are
// coroutines, so awaitTask runs one to its end before its effects are checked.
const QString kKeyA = QStringLiteral("zarn-key-aaaaaaaaaaaa-1111");
// The two keys end differently, so the masks ••••1111 and ••••2222 tell which one is in force.
const QString kKeyB = QStringLiteral("zarn-key-bbbbbbbbbbbb-2222");
const QString kDefaultUrl = QStringLiteral("https://backend.default.test");

}  // namespace

class TestApiKeyNotifier : public QObject {
    Q_OBJECT

    std::unique_ptr<TempPreferencesFolder> m_folder;
    // Members are destroyed in reverse order of declaration, so the settings go before this
    // storage and the storage before its folder, as in init().
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<SettingsService> m_settings;
    // Shared with the fake inside m_store, which lets a test seed, inspect or break the store from
    // outside.
    std::shared_ptr<FakeSecretStore::Contents> m_secrets;
    std::unique_ptr<SecureStorageService> m_store;
    // Counts the calls made, failed ones included, since it goes up before the throw.
    int m_reinits = 0;
    bool m_reinitFails = false;
    int m_reinitDelayMs = 0;
    // Addresses handed to updateBaseUrl, oldest first.
    QStringList m_baseUrls;

    // The holder gets raw pointers to the store and settings, and callbacks that use this fixture.
    // It must be gone before init() replaces them, which holds because the tests keep it in a
    // local variable.
    std::unique_ptr<ApiKeyNotifier> makeHolder()
    {
        ApiKeyNotifier::Dependencies deps;
        deps.secureStorage = m_store.get();
        deps.settings = m_settings.get();
        deps.defaultBackendUrl = kDefaultUrl;
        // A lambda coroutine reaches its captures through the lambda object, not through its own
        // frame. The function given here must therefore stay alive while a call is suspended in
        // the delay below.
        deps.reinitializeServers = [this]() -> QCoro::Task<> {
            ++m_reinits;
            // With a delay of 0 the call never suspends and finishes in one go.
            if (m_reinitDelayMs > 0)
                co_await QCoro::sleepFor(std::chrono::milliseconds(m_reinitDelayMs));
            // The exception is kept in the task and thrown again where it is awaited. Its text
            // then ends the holder's error, as in "Failed to switch ZARN account: remote server
            // unreachable".
            if (m_reinitFails)
                throw std::runtime_error("remote server unreachable");
        };
        deps.updateBaseUrl = [this](const QString& url) { m_baseUrls << url; };
        auto holder = std::make_unique<ApiKeyNotifier>(std::move(deps));
        // The load it started on creation.
        QTest::qWaitFor([&holder] { return !holder->state().isLoading; }, 5000);
        return holder;
    }

    // Reads the id from the store itself, so a test can tell what was saved from what the holder
    // shows. A missing entry gives an empty string.
    QString activeId() const { return m_secrets->values.value(QStringLiteral("active_zarn_account_id")); }

private Q_SLOTS:
    // Silences the console only: LogCapture still receives the records that maskedForms looks for.
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }

    // Qt Test calls this before each test and again before each data row, so no row sees the
    // secrets of the row before.
    void init()
    {
        // The old folder's end lifts the override: it goes before the new one is made.
        m_settings.reset();
        m_storage.reset();
        m_folder.reset();
        m_folder = std::make_unique<TempPreferencesFolder>();
        m_storage = std::make_unique<StorageService>();
        // Loading comes before the settings are initialised from this storage.
        m_storage->load();
        m_settings = std::make_unique<SettingsService>();
        awaitTask(m_settings->init(*m_storage));
        // Fresh contents also drop any failure and operation log that the last test left set.
        m_secrets = std::make_shared<FakeSecretStore::Contents>();
        m_store = std::make_unique<SecureStorageService>();
        m_store->init(std::make_unique<FakeSecretStore>(m_secrets));
        m_reinits = 0;
        m_reinitFails = false;
        m_reinitDelayMs = 0;
        m_baseUrls.clear();
    }

    // A mask is four bullets and the last four characters. Below four characters only the bullets
    // remain, so "abc" shows nothing of itself, while "abcd" is shown whole after them. An empty
    // value has no mask.
    void maskedForms_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("masked");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("three characters") << "abc" << "••••";
        QTest::newRow("four characters") << "abcd" << "••••abcd";
        QTest::newRow("long") << "sk-0123456789wxyz" << "••••wxyz";
    }
    void maskedForms()
    {
        QFETCH(QString, stored);
        QFETCH(QString, masked);
        // The secrets go in before makeHolder(), because the load on creation is what reads them.
        // The "empty" row stores an entry that exists but holds nothing.
        m_secrets->values.insert(QStringLiteral("openai_api_key"), stored);
        m_secrets->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("g-key-0123456789abcdefgh"));
        // Capturing starts before the holder exists, so the records of its first load are
        // included.
        LogCapture log;
        auto holder = makeHolder();
        // A short key does not fail the load: every other key shows too.
        QCOMPARE(holder->maskedOpenAiKey(), masked);
        // An empty stored key counts as no key: the state holds no value, where the accessor gives
        // an empty string.
        QCOMPARE(holder->state().maskedOpenAiKey.has_value(), !masked.isEmpty());
        QCOMPARE(holder->maskedGeminiKey(), QStringLiteral("••••efgh"));
        QCOMPARE(holder->maskedClaudeKey(), QString());
        QCOMPARE(holder->error(), QString());
        QCOMPARE(holder->backendUrl(), m_settings->zarnBackendUrl());
        QVERIFY(log.contains(QStringLiteral("API keys loaded")));
        // The load may report that it finished, but no record may carry the full key.
        QVERIFY(!log.anyContains(QStringLiteral("g-key-0123456789abcdefgh")));
    }

    // The first account added becomes active by itself, which stores its key and id and restarts
    // the servers. A later one only joins the list.
    void firstAccountBecomesActiveSecondDoesNot()
    {
        auto holder = makeHolder();
        QVERIFY(awaitTask(holder->addZarnAccount(QStringLiteral("Personal"), kKeyA)));
        QCOMPARE(holder->state().zarnAccounts.size(), 1);
        const ZarnAccount first = holder->state().zarnAccounts.first();
        // 36 characters is a UUID without braces: 32 hex digits and 4 hyphens. With braces it
        // would be 38.
        QCOMPARE(first.id.size(), 36);
        QCOMPARE(QUuid(first.id).version(), QUuid::Random);
        // The active account's key is stored under its own name, apart from the account list.
        QCOMPARE(m_secrets->values.value(QStringLiteral("zarn_api_key")), kKeyA);
        QCOMPARE(activeId(), first.id);
        QCOMPARE(holder->activeZarnAccountId(), first.id);
        QCOMPARE(holder->maskedZarnKey(), QStringLiteral("••••1111"));
        QCOMPARE(m_reinits, 1);

        QVERIFY(awaitTask(holder->addZarnAccount(QStringLiteral("Work"), kKeyB)));
        QCOMPARE(holder->state().zarnAccounts.size(), 2);
        QCOMPARE(m_secrets->values.value(QStringLiteral("zarn_api_key")), kKeyA);
        QCOMPARE(holder->activeZarnAccountId(), first.id);
        // Still 1: adding an account that does not become active leaves the servers alone.
        QCOMPARE(m_reinits, 1);
        const ZarnAccountListModel* rows = holder->zarnAccounts();
        QCOMPARE(rows->count(), 2);
        // Rows keep the order of adding, so row 0 is the active first account and row 1 the
        // second.
        QCOMPARE(rows->index(0).data(ZarnAccountListModel::ActiveRole).toBool(), true);
        QCOMPARE(rows->index(1).data(ZarnAccountListModel::ActiveRole).toBool(), false);
        QCOMPARE(rows->index(1).data(ZarnAccountListModel::MaskedKeyRole).toString(), QStringLiteral("••••2222"));
        QVERIFY(!rows->roleNames().values().contains("apiKey"));  // the key itself never reaches the page
    }

    // The key is written before the id. A stop between the two writes can leave the new key beside
    // the old id, but not the new id beside the old key.
    void switchStoresKeyThenIdAndReinitialises()
    {
        auto holder = makeHolder();
        awaitTask(holder->addZarnAccount(QStringLiteral("Personal"), kKeyA));
        awaitTask(holder->addZarnAccount(QStringLiteral("Work"), kKeyB));
        const QString second = holder->state().zarnAccounts.at(1).id;
        // Clears the writes of the two additions, so that only those of the switch are compared.
        m_secrets->operations.clear();
        QVERIFY(awaitTask(holder->switchZarnAccount(second)));
        const QStringList writes = m_secrets->operations.filter(QStringLiteral("write "));
        QCOMPARE(writes, (QStringList{QStringLiteral("write zarn_api_key"), QStringLiteral("write active_zarn_account_id")}));
        QCOMPARE(m_secrets->values.value(QStringLiteral("zarn_api_key")), kKeyB);
        QCOMPARE(holder->activeZarnAccountId(), second);
        // One from the first addition and one from the switch; the second addition caused none.
        QCOMPARE(m_reinits, 2);

        // An id that is not listed: nothing stored, the lookup's failure in the error.
        m_secrets->operations.clear();
        QVERIFY(!awaitTask(holder->switchZarnAccount(QStringLiteral("no-such-id"))));
        QVERIFY(m_secrets->operations.filter(QStringLiteral("write ")).isEmpty());
        QVERIFY(holder->error().startsWith(QStringLiteral("Failed to switch ZARN account: Bad state: ")));
        QCOMPARE(m_reinits, 2);
    }

    // The servers are restarted after both writes, and a failure there does not roll them back. A
    // false result therefore does not mean that the old account is still active.
    void failedReinitialisationKeepsWhatWasStored()
    {
        auto holder = makeHolder();
        awaitTask(holder->addZarnAccount(QStringLiteral("Personal"), kKeyA));
        awaitTask(holder->addZarnAccount(QStringLiteral("Work"), kKeyB));
        const QString second = holder->state().zarnAccounts.at(1).id;
        // Set only now, because the first addition restarts the servers too and would have failed.
        m_reinitFails = true;
        QVERIFY(!awaitTask(holder->switchZarnAccount(second)));
        QCOMPARE(holder->error(), QStringLiteral("Failed to switch ZARN account: remote server unreachable"));
        QCOMPARE(m_secrets->values.value(QStringLiteral("zarn_api_key")), kKeyB);
        QCOMPARE(activeId(), second);
    }

    void removeActiveWithOthersLeftActivatesTheFirst()
    {
        auto holder = makeHolder();
        awaitTask(holder->addZarnAccount(QStringLiteral("Personal"), kKeyA));
        awaitTask(holder->addZarnAccount(QStringLiteral("Work"), kKeyB));
        // The ids are copied first, since the removal changes the list they come from.
        const QString first = holder->state().zarnAccounts.at(0).id;
        const QString second = holder->state().zarnAccounts.at(1).id;
        QVERIFY(awaitTask(holder->removeZarnAccount(first)));
        QCOMPARE(holder->state().zarnAccounts.size(), 1);
        QCOMPARE(holder->activeZarnAccountId(), second);
        QCOMPARE(m_secrets->values.value(QStringLiteral("zarn_api_key")), kKeyB);
        // One from the first addition and one from promoting the account that was left.
        QCOMPARE(m_reinits, 2);
    }

    // With no account left to promote, the key is deleted, the active id becomes empty and the
    // servers are not restarted.
    void removeLastAccountLeavesNoKeyAndNoStaleActiveId()
    {
        auto holder = makeHolder();
        awaitTask(holder->addZarnAccount(QStringLiteral("Personal"), kKeyA));
        const QString only = holder->state().zarnAccounts.at(0).id;
        QVERIFY(awaitTask(holder->removeZarnAccount(only)));
        QVERIFY(!m_secrets->values.contains(QStringLiteral("zarn_api_key")));
        QCOMPARE(activeId(), QString());
        QVERIFY(holder->state().zarnAccounts.isEmpty());
        // The state holds a present but empty id here, not an absent one.
        QCOMPARE(holder->state().activeZarnAccountId, std::optional<QString>(QString()));
        QCOMPARE(holder->maskedZarnKey(), QString());
        QCOMPARE(m_reinits, 1);
    }

    // Unlike a switch, a removal with an unknown id succeeds: nothing is filtered out and the same
    // list is written back.
    void removeUnknownIdStoresTheListUnchanged()
    {
        auto holder = makeHolder();
        awaitTask(holder->addZarnAccount(QStringLiteral("Personal"), kKeyA));
        // A copy, so the later comparison is not between the list and itself.
        const QList<ZarnAccount> before = holder->state().zarnAccounts;
        m_secrets->operations.clear();
        QVERIFY(awaitTask(holder->removeZarnAccount(QStringLiteral("no-such-id"))));
        QVERIFY(m_secrets->operations.contains(QStringLiteral("write zarn_accounts")));
        QCOMPARE(holder->state().zarnAccounts, before);
    }

    // After a failed load the shown list is empty: adding must not write over the stored accounts.
    void addAfterFailedLoadKeepsStoredAccounts()
    {
        auto holder = makeHolder();
        awaitTask(holder->addZarnAccount(QStringLiteral("Personal"), kKeyA));
        // Set once the first account is stored, so it is the second holder's load that fails.
        m_secrets->failure = SecretStoreError(SecretStoreError::Kind::AccessDenied, QStringLiteral("locked"));
        auto fresh = makeHolder();
        QCOMPARE(fresh->error(), QStringLiteral("Failed to load API keys"));
        QVERIFY(fresh->state().zarnAccounts.isEmpty());
        m_secrets->failure.reset();
        QVERIFY(awaitTask(fresh->addZarnAccount(QStringLiteral("Work"), kKeyB)));
        // One stored account and the new one make two, so the addition started from the stored
        // list and not from the empty one shown.
        QCOMPARE(fresh->state().zarnAccounts.size(), 2);
    }

    // A save puts the address in the settings, passes it to updateBaseUrl and then restarts the
    // servers.
    void saveAndResetBackendAddress()
    {
        auto holder = makeHolder();
        const QString url = QStringLiteral("http://localhost:8080");
        QVERIFY(awaitTask(holder->saveZarnBackendUrl(url)));
        QCOMPARE(m_settings->zarnBackendUrl(), url);
        QCOMPARE(m_baseUrls, QStringList{url});
        QCOMPARE(m_reinits, 1);
        QCOMPARE(holder->backendUrl(), url);

        // The re-initialisation fails: false and the error, but the address stays in force.
        m_reinitFails = true;
        const QString other = QStringLiteral("https://staging.test");
        QVERIFY(!awaitTask(holder->saveZarnBackendUrl(other)));
        QCOMPARE(holder->error(), QStringLiteral("Failed to save ZARN backend URL: remote server unreachable"));
        QCOMPARE(m_settings->zarnBackendUrl(), other);
        QCOMPARE(m_baseUrls.last(), other);

        // The reset stores the default explicitly and re-initialises nothing.
        QVERIFY(awaitTask(holder->resetZarnBackendUrl()));
        QVERIFY(m_storage->containsKey(QStringLiteral("zarn_backend_url")));
        QCOMPARE(m_settings->zarnBackendUrl(), kDefaultUrl);
        QCOMPARE(m_baseUrls.last(), kDefaultUrl);
        // One for each save, the failed one included. The failure switch is still on, so a restart
        // during the reset would also have made it return false.
        QCOMPARE(m_reinits, 2);
        QCOMPARE(holder->backendUrl(), kDefaultUrl);
        // The success clears the error left by the failed save.
        QCOMPARE(holder->error(), QString());
    }

    void providerKeysSaveAndDelete()
    {
        auto holder = makeHolder();
        // The spaces at both ends are deliberate: they must survive the save.
        const QString key = QStringLiteral("  sk-claude-0123456789abcdef  ");
        QVERIFY(awaitTask(holder->saveClaudeKey(key)));
        // Stored as typed.
        QCOMPARE(m_secrets->values.value(QStringLiteral("claude_api_key")), key);
        // The last four characters are "ef" and the two trailing spaces.
        QCOMPARE(holder->maskedClaudeKey(), QStringLiteral("••••ef  "));
        QVERIFY(holder->hasAnyKey());
        QVERIFY(awaitTask(holder->deleteClaudeKey()));
        QCOMPARE(holder->maskedClaudeKey(), QString());
        QVERIFY(!holder->hasAnyKey());

        // Without failOnlyKey the failure is not limited to one entry, so the save and the delete
        // below both meet it.
        m_secrets->failure = SecretStoreError(SecretStoreError::Kind::Failed, QStringLiteral("store broke"));
        QVERIFY(!awaitTask(holder->saveOpenAiKey(key)));
        QVERIFY2(holder->error().startsWith(QStringLiteral("Failed to save OpenAI API key: ")), qPrintable(holder->error()));
        QVERIFY(!awaitTask(holder->deleteGeminiKey()));
    }

    // Deleting all keys takes the active account's key as well, but keeps the account list and the
    // active id. The account stays listed as active with no masked key.
    void deleteAllKeepsAccountsAndReportsFailure()
    {
        auto holder = makeHolder();
        awaitTask(holder->addZarnAccount(QStringLiteral("Personal"), kKeyA));
        awaitTask(holder->saveGeminiKey(QStringLiteral("g-key-0123456789abcdefgh")));
        QVERIFY(awaitTask(holder->deleteAllKeys()));
        QCOMPARE(holder->maskedZarnKey(), QString());
        QCOMPARE(holder->maskedGeminiKey(), QString());
        QCOMPARE(holder->state().zarnAccounts.size(), 1);
        QVERIFY(!holder->activeZarnAccountId().isEmpty());

        // Saved again because the first delete removed it, and before the failure is set, which
        // would stop this save.
        awaitTask(holder->saveGeminiKey(QStringLiteral("g-key-0123456789abcdefgh")));
        m_secrets->failure = SecretStoreError(SecretStoreError::Kind::Failed, QStringLiteral("store broke"));
        // Only this entry fails, and one failed entry is enough to make the whole delete return
        // false.
        m_secrets->failOnlyKey = QStringLiteral("gemini_api_key");
        QVERIFY(!awaitTask(holder->deleteAllKeys()));
    }

    // A load asked for while a switch waits for the servers runs after it, so it shows the switch.
    void operationsRunOneAfterAnother()
    {
        auto holder = makeHolder();
        awaitTask(holder->addZarnAccount(QStringLiteral("Personal"), kKeyA));
        awaitTask(holder->addZarnAccount(QStringLiteral("Work"), kKeyB));
        const QString second = holder->state().zarnAccounts.at(1).id;
        // Set after the additions, so the wait falls on the switch.
        m_reinitDelayMs = 100;
        bool switched = false;
        // The lambda has a name because its captures must outlive the suspended coroutine; called
        // as a temporary it would leave them dangling.
        auto switching = [&]() -> QCoro::Task<> { switched = co_await holder->switchZarnAccount(second); };
        // A QCoro task starts at once and runs to its first suspension, so the switch is under way
        // before the reload is asked for.
        auto running = switching();
        awaitTask(holder->reload());
        // Nothing waits for the switch itself. Had the reload overtaken it, this would still be
        // false.
        QVERIFY(switched);
        QCOMPARE(holder->activeZarnAccountId(), second);
        QCOMPARE(holder->maskedZarnKey(), QStringLiteral("••••2222"));
    }

    void failedLoadKeepsPreviousValues()
    {
        m_secrets->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("g-key-0123456789abcdefgh"));
        auto holder = makeHolder();
        // Set after a successful load, so there are earlier values for the failed one to keep.
        m_secrets->failure = SecretStoreError(SecretStoreError::Kind::Unavailable, QStringLiteral("no bus"));
        awaitTask(holder->reload());
        QCOMPARE(holder->error(), QStringLiteral("Failed to load API keys"));
        QCOMPARE(holder->maskedGeminiKey(), QStringLiteral("••••efgh"));
        // The flag must drop after a failure too: makeHolder() waits on it.
        QVERIFY(!holder->isLoading());
    }
};

// Supplies main() with an application object, whose event loop the timers and coroutines need. The
// moc output is included below because the Q_OBJECT class sits in a source file.
QTEST_MAIN(TestApiKeyNotifier)
#include "test_api_key_notifier.moc"
