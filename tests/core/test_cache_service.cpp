// The expiring cache: one file per entry in a real folder, with a clock the test moves; the move of
// entries an older version kept in the preferences; the purge at start.
#include "core/services/cache_service.h"
#include "core/services/service_locator.h"
#include "core/services/storage_service.h"
#include "await_task.h"
#include "log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace zarn;
using zarn::test::awaitTask;
using zarn::test::LogCapture;

// Drives CacheService against real files in a temporary folder while the time comes from a member
// variable, so expiry is tested without waiting. Each test gets a new folder, storage, log capture
// and cache, built in that order and torn down in reverse. Most tests write through the cache or
// put a file in place by hand, read it back, and then check both the file and the exact log lines.
// The last tests cover start-up, where init() moves old preference entries into files and purges
// expired ones.
class TestCacheService : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<CacheService> m_cache;
    // The clock in milliseconds, read by the lambda given to CacheService. It is not reset between
    // tests, so expectations have to be relative to m_now and not to this starting number.
    qint64 m_now = 1'700'000'000'123;

    // Keeps only the messages that start like the cache's own, so other log output cannot upset
    // tests that compare the whole list.
    QStringList cacheLines() const
    {
        QStringList out;
        for (const QString& message : m_log->messages())
            if (message.startsWith(QLatin1String("Cache ")) || message.startsWith(QLatin1String("Failed to")))
                out << message;
        return out;
    }

    // The entry's file as written, or an empty object when there is none.
    Json entryFile(const QString& key) const
    {
        QFile file(m_cache->entryPath(key));
        if (!file.open(QIODevice::ReadOnly))
            return Json::object();
        // Parsing throws on broken content, so this helper suits only entries known to be valid
        // JSON.
        return Json::parse(file.readAll().toStdString());
    }
    bool hasEntryFile(const QString& key) const { return QFile::exists(m_cache->entryPath(key)); }
    // Puts content in place without going through the cache, for entries that set() would not
    // write. A failing QVERIFY in here leaves only this helper: the test is marked failed but its
    // remaining lines still run.
    void writeEntryFile(const QString& key, const QByteArray& content) const
    {
        QDir().mkpath(m_cache->folder());
        QFile file(m_cache->entryPath(key));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

private Q_SLOTS:
    // Runs before each test function and each data row. Storage is ready before the cache is given
    // a reference to it, and the log capture starts after storage has loaded but before the cache
    // exists.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_storage = std::make_unique<StorageService>(m_dir->filePath(QStringLiteral("preferences.json")));
        awaitTask(m_storage->init());
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        m_log = std::make_unique<LogCapture>();
        m_cache = std::make_unique<CacheService>(*m_storage, serviceLocator().get<LoggerService>(), [this] { return m_now; });
    }

    // The cache goes first because it refers to the storage, and the folder last because the files
    // of both lie in it.
    void cleanup()
    {
        m_cache.reset();
        m_log.reset();
        m_storage.reset();
        m_dir.reset();
    }

    void roundTripsEveryJsonType_data()
    {
        QTest::addColumn<QString>("json");
        // The rows are written exactly as dump() prints them, without spaces and with é unescaped,
        // since the test compares text.
        QTest::newRow("object keeps its key order") << R"({"z":1,"a":[true,null],"m":{"y":"é"}})";
        QTest::newRow("array") << R"([1,"two",3.5])";
        QTest::newRow("text") << R"("hello")";
        QTest::newRow("number") << "42";
        QTest::newRow("truth value") << "false";
        QTest::newRow("none") << "null";
    }

    void roundTripsEveryJsonType()
    {
        QFETCH(QString, json);
        const Json value = Json::parse(json.toStdString());
        QVERIFY(awaitTask(m_cache->set(QStringLiteral("k"), value)));
        const Json file = entryFile(QStringLiteral("k"));
        QCOMPARE(QString::fromStdString(file["value"].dump()), json);
        // The lifetime is spelled out here instead of using kLifetimeMs, so a changed constant is
        // noticed: 30 days are 43200 minutes, and 43200 times 60000 is 2592000000 ms.
        QCOMPARE(file["expires_at"].get<qint64>(), m_now + 2'592'000'000LL);
        QCOMPARE(file["key"].get<std::string>(), std::string("k"));
        QVERIFY(m_storage->keys().isEmpty());  // nothing in the preferences
        const auto read = awaitTask(m_cache->get(QStringLiteral("k")));
        // A stored JSON null is still a value: for the "none" row the optional must be filled and
        // hold null, not be empty.
        QVERIFY(read.has_value());
        QCOMPARE(read->dump(), value.dump());
        QCOMPARE(cacheLines(), (QStringList{QStringLiteral("Cache set: k (expires in 43200 minutes)"),
                                            QStringLiteral("Cache hit: k")}));
    }

    void expiresOneMillisecondAfterItsMoment()
    {
        QVERIFY(awaitTask(m_cache->set(QStringLiteral("conversation_1"), Json::parse(R"({"id":"1"})"))));
        // The clock now stands exactly at expires_at, which still counts as live. The entry
        // expires only when the time is greater, one millisecond later.
        m_now += CacheService::kLifetimeMs;
        QVERIFY(awaitTask(m_cache->get(QStringLiteral("conversation_1"))).has_value());
        m_log->clear();
        m_now += 1;
        QVERIFY(!awaitTask(m_cache->get(QStringLiteral("conversation_1"))).has_value());
        QCOMPARE(cacheLines(), (QStringList{QStringLiteral("Cache expired: conversation_1"),
                                            QStringLiteral("Cache removed: conversation_1")}));
        QVERIFY(!hasEntryFile(QStringLiteral("conversation_1")));
        m_log->clear();
        QVERIFY(!awaitTask(m_cache->get(QStringLiteral("conversation_1"))).has_value());
        // The read that found the entry expired also deleted its file, so the next read is an
        // ordinary miss and logs no second removal.
        QCOMPARE(cacheLines(), QStringList{QStringLiteral("Cache miss: conversation_1")});
    }

    void writingAgainRestartsTheLifetime()
    {
        QVERIFY(awaitTask(m_cache->set(QStringLiteral("k"), Json(1))));
        m_now += 1000;
        QVERIFY(awaitTask(m_cache->set(QStringLiteral("k"), Json(2))));
        QCOMPARE(entryFile(QStringLiteral("k"))["expires_at"].get<qint64>(), m_now + CacheService::kLifetimeMs);
        // This is the last live moment of the second write. Had the first expiry been kept, the
        // entry would be 1000 ms too old here and the read would give nothing.
        m_now += CacheService::kLifetimeMs;
        QCOMPARE(awaitTask(m_cache->get(QStringLiteral("k"))), std::optional<Json>(Json(2)));
    }

    void valueWithoutExpiryReadsAsExpired()
    {
        // An entry with no expires_at is treated as already expired, not as lasting forever, and
        // is deleted on reading.
        writeEntryFile(QStringLiteral("k"), R"({"key":"k","value":[1]})");
        QVERIFY(!awaitTask(m_cache->get(QStringLiteral("k"))).has_value());
        QCOMPARE(cacheLines(), (QStringList{QStringLiteral("Cache expired: k"), QStringLiteral("Cache removed: k")}));
        QVERIFY(!hasEntryFile(QStringLiteral("k")));
    }

    void unreadableEntriesStayInPlace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expectedType");
        // In the last column -1 means that no type is asked for. The %1 is filled with an expiry
        // time by the test.
        QTest::newRow("corrupt JSON") << R"({"expires_at":%1,"key":"k","value":{"id":)" << -1;
        QTest::newRow("not an object") << R"([%1])" << -1;
        QTest::newRow("another type than expected") << R"({"expires_at":%1,"key":"k","value":["a"]})" << int(Json::value_t::object);
    }

    void unreadableEntriesStayInPlace()
    {
        QFETCH(QString, text);
        QFETCH(int, expectedType);
        // The expiry lies 10 ms ahead, so the entry cannot take the expired path, which would
        // delete the file this test wants kept.
        const QByteArray content = text.arg(m_now + 10).toUtf8();
        writeEntryFile(QStringLiteral("k"), content);
        std::optional<Json::value_t> expected;
        if (expectedType >= 0)
            expected = Json::value_t(expectedType);
        QVERIFY(!awaitTask(m_cache->get(QStringLiteral("k"), expected)).has_value());
        // The hit is logged before the value is decoded and checked, so a failing read shows both
        // lines in this order.
        QCOMPARE(cacheLines(), (QStringList{QStringLiteral("Cache hit: k"), QStringLiteral("Failed to get cache for k")}));
        QFile file(m_cache->entryPath(QStringLiteral("k")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The bytes must be the same as before: a failed read neither deletes the entry nor
        // rewrites it.
        QCOMPARE(file.readAll(), content);
    }

    void expectedTypeAcceptsAMatchingValue()
    {
        QVERIFY(awaitTask(m_cache->set(QStringLiteral("n"), Json(7))));
        // The JSON parser stores a 7 read from text as number_unsigned, so a request for
        // number_integer must accept that type as well.
        QCOMPARE(awaitTask(m_cache->get(QStringLiteral("n"), Json::value_t::number_integer)), std::optional<Json>(Json(7)));
        QVERIFY(awaitTask(m_cache->set(QStringLiteral("o"), Json::object())));
        QVERIFY(awaitTask(m_cache->get(QStringLiteral("o"), Json::value_t::object)).has_value());
    }

    void entryWithoutValueReadsAsNothingQuietly()
    {
        writeEntryFile(QStringLiteral("k"), QStringLiteral(R"({"expires_at":%1,"key":"k"})").arg(m_now + 10).toUtf8());
        QVERIFY(!awaitTask(m_cache->get(QStringLiteral("k"))).has_value());
        // No hit, miss, expiry or failure is logged for an entry that is live but has no value.
        QCOMPARE(cacheLines(), QStringList());
    }

    void valueThatCannotBeEncodedIsRefused()
    {
        // Dumping a string that is not valid UTF-8 throws by default. The cache has to turn that
        // into a false result and a log line, and leave no file behind.
        const Json broken = std::string("\xff\xfe not UTF-8");
        QVERIFY(!awaitTask(m_cache->set(QStringLiteral("k"), broken)));
        QCOMPARE(cacheLines(), QStringList{QStringLiteral("Failed to set cache for k")});
        QVERIFY(!hasEntryFile(QStringLiteral("k")));
    }

    void removeDropsTheFile()
    {
        QVERIFY(awaitTask(m_cache->set(QStringLiteral("k"), Json(1))));
        QVERIFY(awaitTask(m_cache->remove(QStringLiteral("k"))));
        QVERIFY(!hasEntryFile(QStringLiteral("k")));
        QVERIFY(cacheLines().contains(QStringLiteral("Cache removed: k")));
    }

    // Only the user can read what was said: the folder is 0700 and every entry 0600.
    void entriesAreOwnerOnly()
    {
        QVERIFY(awaitTask(m_cache->set(QStringLiteral("conversation_x"), Json::array({1}))));
        // In Qt's permission flags 0x0070 is the group and 0x0007 is everybody else, so the mask
        // picks out the bits that must all be clear.
        QCOMPARE(QFileInfo(m_cache->folder()).permissions() & 0x0077, QFileDevice::Permissions());
        // Without the execute bit the owner could not open files inside the folder.
        QCOMPARE(QFileInfo(m_cache->folder()).permissions() & QFileDevice::ExeOwner, QFileDevice::ExeOwner);
        QCOMPARE(QFileInfo(m_cache->entryPath(QStringLiteral("conversation_x"))).permissions() & 0x0077, QFileDevice::Permissions());
        // The cache folder sits directly beside the preferences file.
        QCOMPARE(QFileInfo(m_cache->folder()).absolutePath(), QFileInfo(m_storage->filePath()).absolutePath());
    }

    // A key is a file name only after encoding: no key reaches outside the folder or names a folder.
    void keysNeverLeaveTheFolder_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("slashes") << "../../etc/x";
        QTest::newRow("dots") << "..";
        // With its ending this name would be over 300 characters, more than the 255 common file
        // systems allow, so it has to be shortened.
        QTest::newRow("long") << QString(300, QLatin1Char('a'));
        QTest::newRow("non-ASCII") << "conversation_é✓";
    }
    void keysNeverLeaveTheFolder()
    {
        QFETCH(QString, key);
        const QFileInfo entry(m_cache->entryPath(key));
        QCOMPARE(entry.absolutePath(), QFileInfo(m_cache->folder()).absoluteFilePath());
        QVERIFY(entry.fileName().size() < 255);
        QVERIFY(awaitTask(m_cache->set(key, Json("v"))));
        QCOMPARE(awaitTask(m_cache->get(key)), std::optional<Json>(Json("v")));
        // One key gives exactly one file, and a slash in a key creates no subfolder.
        QCOMPARE(QDir(m_cache->folder()).entryList(QDir::Files).size(), 1);
    }

    // Writes of one entry land in the order asked; a run of them is written once, with the newest.
    void newestWriteWins()
    {
        std::vector<QCoro::Task<bool>> writes;
        // The tasks start as they are created, so all 52 requests are made before the first is
        // awaited: 50 values, a removal and a last value.
        for (int i = 0; i < 50; ++i)
            writes.push_back(m_cache->set(QStringLiteral("k"), Json(i)));
        writes.push_back(m_cache->remove(QStringLiteral("k")));
        writes.push_back(m_cache->set(QStringLiteral("k"), Json("last")));
        // A request overtaken by a newer one must still finish and report success.
        for (auto& write : writes)
            QVERIFY(awaitTask(std::move(write)));
        QCOMPARE(awaitTask(m_cache->get(QStringLiteral("k"))), std::optional<Json>(Json("last")));
        // The exact list also shows that no temporary file is left over.
        QCOMPARE(QDir(m_cache->folder()).entryList(QDir::Files), QStringList{QStringLiteral("k.json")});
    }

    // A failed write is reported to every caller whose value it carried.
    void failedWriteIsReported()
    {
        QDir().mkpath(m_cache->entryPath(QStringLiteral("k")));  // a folder where the file should go
        QVERIFY(!awaitTask(m_cache->set(QStringLiteral("k"), Json(1))));
        QVERIFY(cacheLines().contains(QStringLiteral("Failed to set cache for k")));
    }

    // Entries an older version kept in the preferences move into files at start (their expiry
    // kept); expired ones and the preference keys go; unreadable ones stay where they were.
    void initMovesEntriesOutOfThePreferences()
    {
        awaitTask(m_storage->setString(QStringLiteral("app_language"), QStringLiteral("fr")));
        // The old layout keeps the value under cache_ plus the key, and the moment it expires
        // under the same name with _timestamp added. The name app_language lacks the prefix and
        // must be left alone.
        awaitTask(m_storage->setString(QStringLiteral("cache_conversation_a"), QStringLiteral(R"([{"id":"1"}])")));
        awaitTask(m_storage->setInt(QStringLiteral("cache_conversation_a_timestamp"), m_now + 5000));
        awaitTask(m_storage->setString(QStringLiteral("cache_conversation_old"), QStringLiteral("[]")));
        awaitTask(m_storage->setInt(QStringLiteral("cache_conversation_old_timestamp"), m_now - 1));
        awaitTask(m_storage->setString(QStringLiteral("cache_conversation_bad"), QStringLiteral("[{")));
        awaitTask(m_storage->setInt(QStringLiteral("cache_conversation_bad_timestamp"), m_now + 5000));
        m_log->clear();
        awaitTask(m_cache->init());

        QCOMPARE(m_storage->keys(), (QStringList{QStringLiteral("app_language"), QStringLiteral("cache_conversation_bad"),
                                                 QStringLiteral("cache_conversation_bad_timestamp")}));
        // A second service loads the file anew, which shows that the removals reached the disk and
        // not just memory.
        StorageService reread(m_storage->filePath());
        reread.load();
        QCOMPARE(reread.keys(), m_storage->keys());
        QCOMPARE(entryFile(QStringLiteral("conversation_a"))["expires_at"].get<qint64>(), m_now + 5000);
        QCOMPARE(awaitTask(m_cache->get(QStringLiteral("conversation_a"))), std::optional<Json>(Json::parse(R"([{"id":"1"}])")));
        QVERIFY(!hasEntryFile(QStringLiteral("conversation_old")));
        QVERIFY(cacheLines().contains(QStringLiteral("Cache expired: conversation_old")));
    }

    // Expired entries go at start, whether they were ever read again or not; live ones stay.
    void initPurgesExpiredEntries()
    {
        QVERIFY(awaitTask(m_cache->set(QStringLiteral("conversation_old"), Json::array())));
        m_now += 1000;
        QVERIFY(awaitTask(m_cache->set(QStringLiteral("conversation_new"), Json::array())));
        writeEntryFile(QStringLiteral("handwritten"), R"({"key":"handwritten","value":1})");  // no expiry: expired
        writeEntryFile(QStringLiteral("broken"), "{");                                          // unreadable: kept
        // With t as the first write, the clock is now at t + lifetime + 500. The old entry expired
        // 500 ms ago, while the new one, written at t + 1000, has 500 ms left.
        m_now += CacheService::kLifetimeMs - 500;
        m_log->clear();
        awaitTask(m_cache->init());
        QVERIFY(!hasEntryFile(QStringLiteral("conversation_old")));
        QVERIFY(!hasEntryFile(QStringLiteral("handwritten")));
        QVERIFY(hasEntryFile(QStringLiteral("conversation_new")));
        QVERIFY(hasEntryFile(QStringLiteral("broken")));
        QVERIFY(cacheLines().contains(QStringLiteral("Cache removed: conversation_old")));
        // A second purge finds nothing to remove; the unreadable file is not counted.
        QCOMPARE(awaitTask(m_cache->purgeExpired()), 0);
    }
};

QTEST_GUILESS_MAIN(TestCacheService)
#include "test_cache_service.moc"
