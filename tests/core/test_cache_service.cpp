// The expiring cache over a real preferences file, with a clock the test moves.
#include "core/services/cache_service.h"
#include "core/services/storage_service.h"
#include "await_task.h"
#include "log_capture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zarn;
using zarn::test::awaitTask;
using zarn::test::LogCapture;

class TestCacheService : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<CacheService> m_cache;
    qint64 m_now = 1'700'000'000'123;

    QStringList cacheLines() const
    {
        QStringList out;
        for (const QString& message : m_log->messages())
            if (message.startsWith(QLatin1String("Cache ")) || message.startsWith(QLatin1String("Failed to")))
                out << message;
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_storage = std::make_unique<StorageService>(m_dir->filePath(QStringLiteral("preferences.json")));
        awaitTask(m_storage->init());
        LoggerService::instance().setConsoleEnabled(false);
        m_log = std::make_unique<LogCapture>();
        m_cache = std::make_unique<CacheService>(*m_storage, LoggerService::instance(), [this] { return m_now; });
    }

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
        QCOMPARE(m_storage->getString(QStringLiteral("cache_k")), std::optional<QString>(json));
        QCOMPARE(m_storage->getInt(QStringLiteral("cache_k_timestamp")), std::optional<qint64>(m_now + 2'592'000'000LL));
        const auto read = awaitTask(m_cache->get(QStringLiteral("k")));
        QVERIFY(read.has_value());
        QCOMPARE(read->dump(), value.dump());
        QCOMPARE(cacheLines(), (QStringList{QStringLiteral("Cache set: k (expires in 43200 minutes)"),
                                            QStringLiteral("Cache hit: k")}));
    }

    void expiresOneMillisecondAfterItsMoment()
    {
        QVERIFY(awaitTask(m_cache->set(QStringLiteral("conversation_1"), Json::parse(R"({"id":"1"})"))));
        m_now += CacheService::kLifetimeMs;
        QVERIFY(awaitTask(m_cache->get(QStringLiteral("conversation_1"))).has_value());
        m_log->clear();
        m_now += 1;
        QVERIFY(!awaitTask(m_cache->get(QStringLiteral("conversation_1"))).has_value());
        QCOMPARE(cacheLines(), (QStringList{QStringLiteral("Cache expired: conversation_1"),
                                            QStringLiteral("Cache removed: conversation_1")}));
        QVERIFY(!m_storage->containsKey(QStringLiteral("cache_conversation_1")));
        QVERIFY(!m_storage->containsKey(QStringLiteral("cache_conversation_1_timestamp")));
        m_log->clear();
        QVERIFY(!awaitTask(m_cache->get(QStringLiteral("conversation_1"))).has_value());
        QCOMPARE(cacheLines(), QStringList{QStringLiteral("Cache miss: conversation_1")});
    }

    void writingAgainRestartsTheLifetime()
    {
        QVERIFY(awaitTask(m_cache->set(QStringLiteral("k"), Json(1))));
        m_now += 1000;
        QVERIFY(awaitTask(m_cache->set(QStringLiteral("k"), Json(2))));
        QCOMPARE(m_storage->getInt(QStringLiteral("cache_k_timestamp")), std::optional<qint64>(m_now + CacheService::kLifetimeMs));
        m_now += CacheService::kLifetimeMs;
        QCOMPARE(awaitTask(m_cache->get(QStringLiteral("k"))), std::optional<Json>(Json(2)));
    }

    void valueWithoutExpiryReadsAsExpired()
    {
        awaitTask(m_storage->setString(QStringLiteral("cache_k"), QStringLiteral("[1]")));
        QVERIFY(!awaitTask(m_cache->get(QStringLiteral("k"))).has_value());
        QCOMPARE(cacheLines(), (QStringList{QStringLiteral("Cache expired: k"), QStringLiteral("Cache removed: k")}));
        QVERIFY(!m_storage->containsKey(QStringLiteral("cache_k")));
    }

    void unreadableEntriesStayInPlace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expectedType");
        QTest::newRow("corrupt JSON") << R"({"id":)" << -1;
        QTest::newRow("another type than expected") << R"(["a"])" << int(Json::value_t::object);
    }

    void unreadableEntriesStayInPlace()
    {
        QFETCH(QString, text);
        QFETCH(int, expectedType);
        awaitTask(m_storage->setString(QStringLiteral("cache_k"), text));
        awaitTask(m_storage->setInt(QStringLiteral("cache_k_timestamp"), m_now + 10));
        std::optional<Json::value_t> expected;
        if (expectedType >= 0)
            expected = Json::value_t(expectedType);
        QVERIFY(!awaitTask(m_cache->get(QStringLiteral("k"), expected)).has_value());
        QCOMPARE(cacheLines(), (QStringList{QStringLiteral("Cache hit: k"), QStringLiteral("Failed to get cache for k")}));
        QCOMPARE(m_storage->getString(QStringLiteral("cache_k")), std::optional<QString>(text));
        QVERIFY(m_storage->containsKey(QStringLiteral("cache_k_timestamp")));
    }

    void expectedTypeAcceptsAMatchingValue()
    {
        QVERIFY(awaitTask(m_cache->set(QStringLiteral("n"), Json(7))));
        QCOMPARE(awaitTask(m_cache->get(QStringLiteral("n"), Json::value_t::number_integer)), std::optional<Json>(Json(7)));
        QVERIFY(awaitTask(m_cache->set(QStringLiteral("o"), Json::object())));
        QVERIFY(awaitTask(m_cache->get(QStringLiteral("o"), Json::value_t::object)).has_value());
    }

    void valueKeyHoldingNoTextReadsAsNothingQuietly()
    {
        awaitTask(m_storage->setBool(QStringLiteral("cache_k"), true));
        awaitTask(m_storage->setInt(QStringLiteral("cache_k_timestamp"), m_now + 10));
        QVERIFY(!awaitTask(m_cache->get(QStringLiteral("k"))).has_value());
        QCOMPARE(cacheLines(), QStringList());
    }

    void valueThatCannotBeEncodedIsRefused()
    {
        const Json broken = std::string("\xff\xfe not UTF-8");
        QVERIFY(!awaitTask(m_cache->set(QStringLiteral("k"), broken)));
        QCOMPARE(cacheLines(), QStringList{QStringLiteral("Failed to set cache for k")});
        QVERIFY(!m_storage->containsKey(QStringLiteral("cache_k")));
    }

    void removeDropsBothKeys()
    {
        QVERIFY(awaitTask(m_cache->set(QStringLiteral("k"), Json(1))));
        QVERIFY(awaitTask(m_cache->remove(QStringLiteral("k"))));
        QVERIFY(!m_storage->containsKey(QStringLiteral("cache_k")));
        QVERIFY(!m_storage->containsKey(QStringLiteral("cache_k_timestamp")));
        QVERIFY(cacheLines().contains(QStringLiteral("Cache removed: k")));
    }
};

QTEST_GUILESS_MAIN(TestCacheService)
#include "test_cache_service.moc"
