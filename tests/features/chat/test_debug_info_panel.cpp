// The debug panel's logic: the API key preview read from the secure store by provider (never
// more than the last four characters, never in the log) and the history rows' text forms.
#include "features/chat/presentation/widgets/debug_info_format.h"
#include "features/chat/presentation/widgets/debug_key_preview.h"

#include "await_task.h"
#include "core/services/secure_storage_service.h"
#include "fake_secret_store.h"
#include "log_capture.h"

#include <QSignalSpy>
#include <QTest>

using namespace zarn;
using zarn::test::awaitTask;
using zarn::test::FakeSecretStore;
using zarn::test::LogCapture;

class TestDebugInfoPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keyPreview_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<QString>("storedKey");  // empty: none stored
        QTest::addColumn<QString>("display");
        QTest::newRow("gemini, not set") << 0 << "" << "NOT SET";
        QTest::newRow("gemini, 8 chars") << 0 << "AIza1234" << "INVALID";
        QTest::newRow("gemini, 9 chars") << 0 << "AIza12345" << "••••2345";
        QTest::newRow("gemini, long") << 0 << "AIzaSyD-secret-part-9Xy7" << "••••9Xy7";
        QTest::newRow("openai, long") << 1 << "sk-proj-abcdefghijklWXYZ" << "••••WXYZ";
        QTest::newRow("claude, 3 chars") << 2 << "abc" << "INVALID";
        QTest::newRow("later provider reads claude") << 5 << "sk-ant-0123456789QRST" << "••••QRST";
    }
    void keyPreview()
    {
        QFETCH(int, provider);
        QFETCH(QString, storedKey);
        QFETCH(QString, display);
        const char* names[] = {"gemini_api_key", "openai_api_key", "claude_api_key"};
        auto contents = std::make_shared<FakeSecretStore::Contents>();
        if (!storedKey.isEmpty())
            contents->values.insert(QString::fromLatin1(names[std::min(provider, 2)]), storedKey);
        // The other providers' keys are stored too: the preview must read the right one.
        for (int other = 0; other < 3; ++other) {
            if (other != std::min(provider, 2))
                contents->values.insert(QString::fromLatin1(names[other]), QStringLiteral("other-provider-key-0000"));
        }
        SecureStorageService storage;
        storage.init(std::make_unique<FakeSecretStore>(contents));
        LogCapture capture;

        DebugKeyPreview preview(storage);
        preview.setProvider(provider);
        QVERIFY(!preview.hasDisplay());
        QSignalSpy changed(&preview, &DebugKeyPreview::displayChanged);
        awaitTask(preview.load());
        QCOMPARE(preview.display(), display);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(contents->operations, QStringList{QStringLiteral("read ") + QString::fromLatin1(names[std::min(provider, 2)])});
        if (!storedKey.isEmpty())
            QVERIFY(!capture.anyContains(storedKey));
        QVERIFY(!capture.anyContains(QStringLiteral("other-provider-key-0000")));
    }

    // A failed read keeps what was shown; a refresh after a change shows the new key.
    void failedReadKeepsTheDisplay()
    {
        auto contents = std::make_shared<FakeSecretStore::Contents>();
        contents->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("first-key-1111"));
        SecureStorageService storage;
        storage.init(std::make_unique<FakeSecretStore>(contents));
        LogCapture capture;
        DebugKeyPreview preview(storage);
        awaitTask(preview.load());
        QCOMPARE(preview.display(), QStringLiteral("••••1111"));

        contents->failure = SecretStoreError{SecretStoreError::Kind::Failed, QStringLiteral("locked")};
        awaitTask(preview.load());
        QCOMPARE(preview.display(), QStringLiteral("••••1111"));
        QVERIFY(!preview.reading());

        contents->failure.reset();
        contents->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("second-key-2222"));
        preview.refresh();
        QTRY_COMPARE(preview.display(), QStringLiteral("••••2222"));
        QVERIFY(!capture.anyContains(QStringLiteral("first-key-1111")));
        QVERIFY(!capture.anyContains(QStringLiteral("second-key-2222")));
    }

    // Without a secure store the preview stays "Loading..." (no display) instead of failing.
    void noStoreLeavesNoDisplay()
    {
        SecureStorageService storage;
        DebugKeyPreview preview(storage);
        awaitTask(preview.load());
        QVERIFY(!preview.hasDisplay());
    }

    void historyRow_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("length");
        const QString hundred(100, QLatin1Char('a'));
        QTest::newRow("user") << 0 << "user" << "Hello" << "#0 USER" << "user" << false << "Hello" << "Length: 5 chars";
        QTest::newRow("assistant") << 1 << "assistant" << "Hi" << "#1 ASSISTANT" << "assistant" << false << "Hi" << "Length: 2 chars";
        QTest::newRow("summary") << 2 << "summary" << "S" << "#2 SUMMARY" << "other" << false << "S" << "Length: 1 chars";
        QTest::newRow("tool") << 12 << "tool" << "Function results: echo" << "#12 TOOL" << "other" << false
                              << "Function results: echo" << "Length: 22 chars";
        QTest::newRow("system") << 3 << "system" << "x" << "#3 SYSTEM" << "other" << false << "x" << "Length: 1 chars";
        QTest::newRow("spaces only") << 4 << "assistant" << "   " << "#4 ASSISTANT" << "assistant" << true << "   "
                                     << "Length: 3 chars";
        QTest::newRow("empty") << 5 << "assistant" << "" << "#5 ASSISTANT" << "assistant" << true << "" << "Length: 0 chars";
        QTest::newRow("100 chars whole") << 6 << "user" << hundred << "#6 USER" << "user" << false << hundred << "Length: 100 chars";
        QTest::newRow("101 chars cut") << 7 << "user" << hundred + QLatin1Char('b') << "#7 USER" << "user" << false
                                       << hundred + QStringLiteral("...") << "Length: 101 chars";
        // An emoji across the cut is not split in half.
        const QString emoji = QString(99, QLatin1Char('a')) + QStringLiteral("😀tail");
        QTest::newRow("emoji at the cut") << 8 << "user" << emoji << "#8 USER" << "user" << false
                                          << QString(99, QLatin1Char('a')) + QStringLiteral("...") << "Length: 105 chars";
    }
    void historyRow()
    {
        QFETCH(int, index);
        QFETCH(QString, role);
        QFETCH(QString, content);
        QFETCH(QString, badge);
        QFETCH(QString, kind);
        QFETCH(bool, empty);
        QFETCH(QString, preview);
        QFETCH(QString, length);
        QCOMPARE(debug_info::badgeText(index, role), badge);
        QCOMPARE(debug_info::badgeKind(role), kind);
        QCOMPARE(debug_info::isEmptyContent(content), empty);
        if (!empty)
            QCOMPARE(debug_info::historyPreview(content), preview);
        QCOMPARE(debug_info::lengthText(content), length);
    }

    void messageCount()
    {
        QCOMPARE(debug_info::messageCountText(0), QStringLiteral("0 messages"));
        QCOMPARE(debug_info::messageCountText(1), QStringLiteral("1 messages"));
        QCOMPARE(debug_info::messageCountText(42), QStringLiteral("42 messages"));
    }
};

QTEST_MAIN(TestDebugInfoPanel)
#include "test_debug_info_panel.moc"
