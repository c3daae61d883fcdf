// The secure store's logic over an in-memory store: typed keys, log lines, failures, accounts.
#include "core/services/secure_storage_service.h"
#include "await_task.h"
#include "fake_secret_store.h"
#include "log_capture.h"

#include <QTest>

using namespace zarn;
using zarn::test::awaitTask;
using zarn::test::FakeSecretStore;
using zarn::test::LogCapture;

namespace {

using Getter = QCoro::Task<std::optional<QString>> (SecureStorageService::*)();
using Saver = QCoro::Task<> (SecureStorageService::*)(QString);

// Gives a test a ready service over an in-memory store, along with a handle on what that store
// holds. Tests use the handle to plant values, make operations fail or slow, and read the list of
// requests that arrived. A new one per test or row keeps them independent.
struct Fixture {
    // Shared with the store, which the service takes over in init; without this second owner the
    // test could not look inside it any more. It is declared first because the constructor passes
    // it on.
    std::shared_ptr<FakeSecretStore::Contents> contents = std::make_shared<FakeSecretStore::Contents>();
    SecureStorageService service;
    Fixture() { service.init(std::make_unique<FakeSecretStore>(contents)); }
};

// Builds an account whose name follows from its id, so "b" gives "Account b". The creation time is
// fixed, and its milliseconds show whether storing cuts the time short.
ZarnAccount account(const QString& id, const QString& key)
{
    return ZarnAccount{id, QStringLiteral("Account ") + id, key, QDateTime::fromString(QStringLiteral("2025-03-01T10:20:30.456Z"), Qt::ISODateWithMs)};
}

}  // namespace

// Lets the getter and saver pointers stand as cells in the table of typedAccessorsUseTheirKeys.
Q_DECLARE_METATYPE(Getter)
Q_DECLARE_METATYPE(Saver)

class TestSecureStorageService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row ties a getter and a saver to the literal key of their entry. Renaming a key in the
    // service would lose sight of values already stored, and these rows would then fail.
    void typedAccessorsUseTheirKeys_data()
    {
        QTest::addColumn<Getter>("get");
        QTest::addColumn<Saver>("save");
        QTest::addColumn<QString>("key");
        QTest::newRow("gemini") << &SecureStorageService::getGeminiApiKey << &SecureStorageService::saveGeminiApiKey << "gemini_api_key";
        QTest::newRow("openai") << &SecureStorageService::getOpenAiApiKey << &SecureStorageService::saveOpenAiApiKey << "openai_api_key";
        QTest::newRow("claude") << &SecureStorageService::getClaudeApiKey << &SecureStorageService::saveClaudeApiKey << "claude_api_key";
        QTest::newRow("zarn") << &SecureStorageService::getZarnApiKey << &SecureStorageService::saveZarnApiKey << "zarn_api_key";
        QTest::newRow("active account") << &SecureStorageService::getActiveZarnAccountId
                                        << &SecureStorageService::saveActiveZarnAccountId << "active_zarn_account_id";
    }
    void typedAccessorsUseTheirKeys()
    {
        QFETCH(Getter, get);
        QFETCH(Saver, save);
        QFETCH(QString, key);
        Fixture f;
        LogCapture capture;
        QCOMPARE(awaitTask((f.service.*get)()), std::nullopt);
        const QString value = QStringLiteral("value-for-") + key + QStringLiteral("-0123456789");
        awaitTask((f.service.*save)(value));
        // Looks into the store directly. A getter and a saver that shared the same wrong key would
        // still pass the round trip below, but not this.
        QCOMPARE(f.contents->values.value(key), value);
        QCOMPARE(awaitTask((f.service.*get)()), std::optional<QString>(value));
        QVERIFY(awaitTask(f.service.containsKey(key)));
        // The whole log is compared, so an extra line fails too. The four lines are the read that
        // found nothing, the write, the second read, and containsKey, which is logged as a read.
        QCOMPARE(capture.messages(), QStringList({
                                         QStringLiteral("✓ Secure storage read successful: ") + key + QStringLiteral(" (not found)"),
                                         QStringLiteral("✓ Secure storage write successful: ") + key,
                                         QStringLiteral("✓ Secure storage read successful: ") + key + QStringLiteral(" (found)"),
                                         QStringLiteral("✓ Secure storage read successful: ") + key + QStringLiteral(" (found)"),
                                     }));
        QVERIFY(!capture.anyContains(value));
    }

    void mcpInputsAndGenericOperations()
    {
        Fixture f;
        LogCapture capture;
        awaitTask(f.service.saveMcpInput(QStringLiteral("github_token"), QStringLiteral("ghp_secretvalue123")));
        // The input's name gets the prefix "mcp_input_", which keeps it apart from the typed keys:
        // github_token becomes mcp_input_github_token.
        QCOMPARE(f.contents->values.value(QStringLiteral("mcp_input_github_token")), QStringLiteral("ghp_secretvalue123"));
        QCOMPARE(awaitTask(f.service.getMcpInput(QStringLiteral("github_token"))), std::optional<QString>(QStringLiteral("ghp_secretvalue123")));
        awaitTask(f.service.deleteMcpInput(QStringLiteral("github_token")));
        QVERIFY(!f.contents->values.contains(QStringLiteral("mcp_input_github_token")));
        QVERIFY(capture.contains(QStringLiteral("✓ Secure storage delete successful: mcp_input_github_token")));
        // Deleting what is not there is no error.
        awaitTask(f.service.remove(QStringLiteral("never-stored")));
        QVERIFY(!awaitTask(f.service.containsKey(QStringLiteral("never-stored"))));
        QVERIFY(!capture.anyContains(QStringLiteral("ghp_secretvalue123")));
    }

    // One row per operation. The kind travels as an int and is cast back in the test, so the enum
    // needs no meta-type declaration.
    void failuresAreLoggedAndRethrown_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QString>("messagePart");
        const int unavailable = int(SecretStoreError::Kind::Unavailable);
        const int failed = int(SecretStoreError::Kind::Failed);
        QTest::newRow("read, no service") << "read" << unavailable << "✗ Secure storage read failed for key: k"
                                          << "The secure store cannot be reached: ";
        QTest::newRow("write") << "write" << failed << "✗ Secure storage write failed for key: k" << "The secure store failed: ";
        QTest::newRow("delete") << "delete" << failed << "✗ Secure storage delete failed for key: k" << "The secure store failed: ";
    }
    void failuresAreLoggedAndRethrown()
    {
        QFETCH(QString, operation);
        QFETCH(int, kind);
        QFETCH(QString, logLine);
        QFETCH(QString, messagePart);
        Fixture f;
        // Makes the store fail with the row's kind. The word "boom" stands for the store's own
        // detail, which has to come through in the message of the exception.
        f.contents->failure = SecretStoreError(SecretStoreError::Kind(kind), QStringLiteral("boom"));
        LogCapture capture;
        const QString key = QStringLiteral("k");
        try {
            if (operation == QLatin1String("read"))
                awaitTask(f.service.read(key));
            else if (operation == QLatin1String("write"))
                awaitTask(f.service.write(key, QStringLiteral("value-never-logged")));
            else
                awaitTask(f.service.remove(key));
            // Reached only when the operation did not throw; it ends the test as failed before the
            // log is looked at.
            QFAIL("no error");
        } catch (const SecureStorageException& e) {
            // The start of the message depends on the kind: Unavailable gives "cannot be reached",
            // Failed gives "failed". The store's detail follows it.
            QVERIFY2(e.message().startsWith(messagePart), qPrintable(e.message()));
            QVERIFY(e.message().contains(QStringLiteral("boom")));
        }
        // Exactly one line is expected, so a failed operation must not be logged as successful as
        // well, nor logged twice.
        QCOMPARE(capture.messages(), QStringList({logLine}));
        QVERIFY(capture.entries().front().level == LogLevel::Error);
        // Only the write row passes this text to the service; there it checks that the failure
        // path does not log the value either.
        QVERIFY(!capture.anyContains(QStringLiteral("value-never-logged")));
    }

    // Start-up reads the same keys from several steps at once: while a key is being read, one
    // request for it reaches the store and every caller gets its answer.
    void overlappingReadsOfAKeyShareOneRequest()
    {
        Fixture f;
        const QString value = QStringLiteral("value-of-a-0123456789");
        f.contents->values.insert(QStringLiteral("a"), value);
        // The delay keeps the first read unanswered while the others start. Without it the reads
        // might finish one by one and never overlap.
        f.contents->readDelayMs = 20;
        LogCapture capture;
        // The coroutine uses the captures held in this lambda object, so the object must outlive
        // it. Here it does, because awaitTask returns only when the task is done.
        auto reads = [&f]() -> QCoro::Task<QList<std::optional<QString>>> {
            // A QCoro task starts running when it is called, not when it is awaited, so all four
            // reads are under way before the first co_await.
            auto first = f.service.read(QStringLiteral("a"));
            auto second = f.service.read(QStringLiteral("a"));
            auto other = f.service.read(QStringLiteral("b"));
            auto third = f.service.read(QStringLiteral("a"));
            QList<std::optional<QString>> values;
            values << co_await first << co_await second << co_await other << co_await third;
            co_return values;
        };
        // The unset key "b" sits between the reads of "a" to show that answers are not mixed up
        // between keys.
        QCOMPARE(awaitTask(reads()), (QList<std::optional<QString>>{value, value, std::nullopt, value}));
        // Four reads make two requests: the second and third read of "a" join the first, while "b"
        // needs one of its own.
        QCOMPARE(f.contents->operations, QStringList({QStringLiteral("read a"), QStringLiteral("read b")}));
        // Sharing saves requests, not log lines: each of the three callers of "a" logs its own
        // success.
        QCOMPARE(capture.messages().count(QStringLiteral("✓ Secure storage read successful: a (found)")), 3);
        QVERIFY(!capture.anyContains(value));
        // Once answered, a read asks the store again.
        QCOMPARE(awaitTask(f.service.read(QStringLiteral("a"))), std::optional<QString>(value));
        // The third request is the new read of "a", after the earlier "read a" and "read b". An
        // answer is shared only while its request is running and is not kept as a cache.
        QCOMPARE(f.contents->operations.size(), 3);
    }

    // A read that starts after a write or delete of its key never gets a value from before it.
    void aReadAfterAChangeAsksTheStoreAgain_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("write") << false;
        QTest::newRow("delete") << true;
    }
    void aReadAfterAChangeAsksTheStoreAgain()
    {
        QFETCH(bool, deleting);
        Fixture f;
        f.contents->values.insert(QStringLiteral("a"), QStringLiteral("old-value-0123456789"));
        // Slows the first read so that the change is made while that read is still waiting for its
        // answer.
        f.contents->readDelayMs = 20;
        auto readChangeRead = [&f, deleting]() -> QCoro::Task<std::optional<QString>> {
            // Started but deliberately not awaited yet, so that the write or delete overlaps it.
            auto before = f.service.read(QStringLiteral("a"));
            if (deleting)
                co_await f.service.remove(QStringLiteral("a"));
            else
                co_await f.service.write(QStringLiteral("a"), QStringLiteral("new-value-0123456789"));
            // Begins after the change has finished. Joining the read from before the change could
            // hand it the old value.
            auto after = f.service.read(QStringLiteral("a"));
            // Awaited so that it ends within the test, but its value is dropped: nothing is
            // claimed about what a read that overlaps a change returns.
            co_await before;
            co_return co_await after;
        };
        const std::optional<QString> expected = deleting ? std::nullopt : std::optional<QString>(QStringLiteral("new-value-0123456789"));
        QCOMPARE(awaitTask(readChangeRead()), expected);
        // The second "read a" is the proof. Had the later read joined the earlier one, the list
        // would end with the change.
        QCOMPARE(f.contents->operations, QStringList({QStringLiteral("read a"), deleting ? QStringLiteral("delete a") : QStringLiteral("write a"),
                                                      QStringLiteral("read a")}));
    }

    // A shared read that fails fails for every caller, logged once; the next read tries again.
    void aFailedSharedReadReachesEveryCaller()
    {
        Fixture f;
        f.contents->failure = SecretStoreError(SecretStoreError::Kind::Unavailable, QStringLiteral("boom"));
        f.contents->readDelayMs = 20;
        LogCapture capture;
        auto twoReads = [&f]() -> QCoro::Task<int> {
            auto first = f.service.read(QStringLiteral("a"));
            auto second = f.service.read(QStringLiteral("a"));
            int failures = 0;
            // Each task is awaited in its own try block; with a shared one, the first exception
            // would leave the second caller unchecked.
            for (auto* read : {&first, &second}) {
                try {
                    co_await *read;
                } catch (const SecureStorageException& e) {
                    // Counts only the expected kind, so the total of 2 below also shows that both
                    // callers learn why the read failed.
                    if (e.kind() == SecureStorageException::Kind::Unavailable)
                        ++failures;
                }
            }
            co_return failures;
        };
        QCOMPARE(awaitTask(twoReads()), 2);
        QCOMPARE(f.contents->operations, QStringList({QStringLiteral("read a")}));
        // Unlike successful reads, which log once per caller, the shared failure gives a single
        // line for both.
        QCOMPARE(capture.messages(), QStringList({QStringLiteral("✗ Secure storage read failed for key: a")}));
        f.contents->failure.reset();
        // Nothing is stored under "a", so a working read answers with no value. An exception here
        // would mean that the old failure had been remembered.
        QCOMPARE(awaitTask(f.service.read(QStringLiteral("a"))), std::nullopt);
        QCOMPARE(f.contents->operations.size(), 2);
    }

    void useBeforeInitAndSecondInit()
    {
        // Built without the fixture, since that would already have called init.
        SecureStorageService service;
        LogCapture capture;
        // Without a store, a read fails with the same exception type and the same log line as a
        // store failure, so callers need no separate handling.
        QVERIFY_THROWS_EXCEPTION(SecureStorageException, awaitTask(service.getGeminiApiKey()));
        QVERIFY(capture.contains(QStringLiteral("✗ Secure storage read failed for key: gemini_api_key")));
        service.init(std::make_unique<FakeSecretStore>());
        // A second init is an error in the program, not in the store, hence std::logic_error. The
        // init above also shows that a failed early read does not block the first one.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, service.init(std::make_unique<FakeSecretStore>()));
    }

    void deleteAllApiKeysKeepsAccountsAndInputs()
    {
        Fixture f;
        // Seven entries are planted directly in the store: four API keys that must go, and three
        // others that must stay.
        for (const char* key : {"gemini_api_key", "openai_api_key", "claude_api_key", "zarn_api_key", "zarn_accounts",
                                "active_zarn_account_id", "mcp_input_x"})
            f.contents->values.insert(QString::fromLatin1(key), QStringLiteral("stored"));
        // Empties the request list so that the comparison below sees only what deleteAllApiKeys
        // asks for.
        f.contents->operations.clear();
        awaitTask(f.service.deleteAllApiKeys());
        // Comparing the requests as well as the remaining keys shows that the four entries are
        // deleted one by one, in this order, and that the others are not touched even briefly.
        QCOMPARE(f.contents->operations, QStringList({QStringLiteral("delete gemini_api_key"), QStringLiteral("delete openai_api_key"),
                                                      QStringLiteral("delete claude_api_key"), QStringLiteral("delete zarn_api_key")}));
        // The remaining keys are expected in alphabetical order, not in the order in which they
        // were planted.
        QCOMPARE(f.contents->values.keys(), QStringList({QStringLiteral("active_zarn_account_id"), QStringLiteral("mcp_input_x"),
                                                         QStringLiteral("zarn_accounts")}));
    }

    void accountsRoundTripInOrder()
    {
        Fixture f;
        LogCapture capture;
        // A missing list reads as an empty one, so a first start needs no special case.
        QCOMPARE(awaitTask(f.service.getZarnAccounts()), QList<ZarnAccount>());
        // "b" comes before "a" on purpose: a service that sorted the accounts would fail the
        // comparison.
        const QList<ZarnAccount> accounts{account(QStringLiteral("b"), QStringLiteral("key-of-account-b-0123456789")),
                                          account(QStringLiteral("a"), QStringLiteral("key-of-account-a-0123456789"))};
        awaitTask(f.service.saveZarnAccounts(accounts));
        // Pins the stored text itself. A change to field names, their order or the date format
        // would fail here even if saving and loading still agreed with each other.
        QCOMPARE(f.contents->values.value(QStringLiteral("zarn_accounts")),
                 QStringLiteral(R"([{"id":"b","name":"Account b","apiKey":"key-of-account-b-0123456789","createdAt":"2025-03-01T10:20:30.456Z"},)"
                                R"({"id":"a","name":"Account a","apiKey":"key-of-account-a-0123456789","createdAt":"2025-03-01T10:20:30.456Z"}])"));
        QCOMPARE(awaitTask(f.service.getZarnAccounts()), accounts);
        QVERIFY(!capture.anyContains(QStringLiteral("key-of-account-a-0123456789")));
        QVERIFY(!capture.anyContains(QStringLiteral("key-of-account-b-0123456789")));
    }

    // The rows range from text that is not JSON to valid JSON of the wrong shape. Each contains
    // the same key, so the test can check that no failure path logs it.
    void unreadableAccountsAreKeptBeforeAnythingOverwritesThem_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not JSON") << R"([{"id":"a","apiKey":"precious-key-0123456789")";
        // (Written without a raw literal: moc misreads one with an odd number of quotes.)
        QTest::newRow("cut inside the key") << "[{\"id\":\"a\",\"apiKey\":\"precious-key-0123456789";
        QTest::newRow("broken after the key") << R"([{"id":"a","apiKey":"precious-key-0123456789"}} trailing)";
        QTest::newRow("object, not array") << R"({"id":"a","apiKey":"precious-key-0123456789"})";
        // The first element is fine, yet the whole list counts as unreadable. Returning just the
        // good part would let the next save drop the rest unnoticed.
        QTest::newRow("element not object") << R"([{"id":"a","apiKey":"precious-key-0123456789"}, "b"])";
        QTest::newRow("id not text") << R"([{"id":7,"apiKey":"precious-key-0123456789"}])";
        // A single bad field is enough as well: "yesterday" is no date in the stored format.
        QTest::newRow("bad createdAt") << R"([{"id":"a","apiKey":"precious-key-0123456789","createdAt":"yesterday"}])";
    }
    void unreadableAccountsAreKeptBeforeAnythingOverwritesThem()
    {
        QFETCH(QString, stored);
        Fixture f;
        f.contents->values.insert(QStringLiteral("zarn_accounts"), stored);
        // The backup key is worked out from the stored text, so the same text leads to the same
        // key. That is how the test knows it in advance and how repeated reads can avoid a second
        // copy.
        const QString backupKey = SecureStorageService::backupKeyFor(stored);
        QVERIFY(backupKey.startsWith(QStringLiteral("zarn_accounts_backup_")));
        LogCapture capture;

        // The caller gets an empty list instead of an exception; only the log tells this apart
        // from having no accounts.
        QCOMPARE(awaitTask(f.service.getZarnAccounts()), QList<ZarnAccount>());
        QVERIFY(capture.contains(QStringLiteral("Failed to parse ZARN accounts")));
        QVERIFY(capture.contains(QStringLiteral("⚠ Unreadable ZARN accounts were kept under the secure-storage key: ") + backupKey));
        // The copy must equal the stored text exactly, since nothing in it could be interpreted.
        QCOMPARE(f.contents->values.value(backupKey), stored);
        QVERIFY(!capture.anyContains(QStringLiteral("precious-key-0123456789")));

        // Reading again keeps the one copy; saving replaces the list and the copy stays.
        capture.clear();
        awaitTask(f.service.getZarnAccounts());
        // The log was cleared just before, so a write line for the backup key could only come from
        // this second read.
        QVERIFY(!capture.contains(QStringLiteral("✓ Secure storage write successful: ") + backupKey));
        awaitTask(f.service.saveZarnAccounts({account(QStringLiteral("new"), QStringLiteral("new-key-0123456789abc"))}));
        QCOMPARE(f.contents->values.value(backupKey), stored);
        // After the save the list is readable again and holds just the new account; nothing is
        // merged in from the copy.
        QCOMPARE(awaitTask(f.service.getZarnAccounts()).size(), 1);
    }

    void saveKeepsUnreadableTextEvenWithoutARead()
    {
        Fixture f;
        const QString stored = QStringLiteral("garbage that held keys");
        f.contents->values.insert(QStringLiteral("zarn_accounts"), stored);
        // No read comes first, so the save itself has to look at the old text and copy it before
        // writing.
        awaitTask(f.service.saveZarnAccounts({}));
        QCOMPARE(f.contents->values.value(SecureStorageService::backupKeyFor(stored)), stored);
        // Saving no accounts stores an empty JSON array and does not remove the entry.
        QCOMPARE(f.contents->values.value(QStringLiteral("zarn_accounts")), QStringLiteral("[]"));

        // When the copy cannot be made, nothing is overwritten.
        Fixture g;
        g.contents->values.insert(QStringLiteral("zarn_accounts"), stored);
        g.contents->failure = SecretStoreError(SecretStoreError::Kind::Failed, QStringLiteral("disk full"));
        // Limits the failure to the backup key. The old list can still be read, so the save gets
        // as far as making the copy and fails there.
        g.contents->failOnlyKey = SecureStorageService::backupKeyFor(stored);
        QVERIFY_THROWS_EXCEPTION(SecureStorageException, awaitTask(g.service.saveZarnAccounts({})));
        // The old text is still in place, which holds only as long as the copy is made before the
        // new list is written.
        QCOMPARE(g.contents->values.value(QStringLiteral("zarn_accounts")), stored);
    }
};

QTEST_GUILESS_MAIN(TestSecureStorageService)
#include "test_secure_storage_service.moc"
