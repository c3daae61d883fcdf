// The MCP servers page in the application's root view under a real X server (Xvfb, xcb), driven as a
// person would: add the npm reference server (stdio) through the dialog, connect it, see its tools,
// resources and prompts, run a prompt with and without its argument, view a markdown and a blob-only
// resource, and meet a failing server's error. Shots into build/screenshots/mcp-*.png.
#include "quick_items.h"
#include "composition/built_in_servers.h"
#include "composition/ui_providers.h"
#include "core/logging/logger_service.h"
#include "core/router/app_router.h"
#include "core/services/environment_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/state/language_notifier.h"
#include "await_task.h"
#include "fake_mcp_http.h"
#include "fake_secret_store.h"
#include "features/mcp_management/presentation/multi_mcp_notifier.h"
#include "features/onboarding/presentation/onboarding_notifier.h"
#include "features/onboarding/presentation/sign_in_service.h"
#include "mcp_screen_fixtures.h"
#include "mcp_test_support.h"
#include "platform/system_appearance.h"
#include "temp_preferences.h"
#include "test_http_server.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

using namespace zarn;
using zarn::test::visibleItem;
using namespace zarn::test;

class TestMcpServersScreen : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeSecretStore::Contents> m_keys = std::make_shared<FakeSecretStore::Contents>();
    std::unique_ptr<TempPreferencesFolder> m_folder;
    LanguageNotifier* m_language = nullptr;
    UiProviders* m_providers = nullptr;
    MultiMcpService* m_service = nullptr;
    MultiMcpNotifier* m_holder = nullptr;
    AppRouter* m_router = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    TestHttpServer m_blobServer;
    QDir m_out;

    void shoot(const QString& name)
    {
        QTest::qWait(400);
        const QImage image = m_window->grabWindow();
        const QString path = m_out.filePath(QStringLiteral("mcp-") + name + QStringLiteral(".png"));
        if (!image.save(path))
            qWarning("could not write %s", qPrintable(path));
    }

    QQuickItem* find(const QString& name, QQuickItem* under = nullptr) const
    {
        const QByteArray latin = name.toLatin1();
        return visibleItem(under ? under : m_window->contentItem(), QLatin1String(latin));
    }
    QString textOf(const QString& name, QQuickItem* under = nullptr) const
    {
        QQuickItem* item = find(name, under);
        return item ? item->property("text").toString() : QString();
    }

    static void ensureVisible(QQuickItem* item)
    {
        for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
            // Lists laid out at full height inside the page do not scroll themselves.
            if (!up->inherits("QQuickFlickable") || !up->property("interactive").toBool())
                continue;
            auto* content = qvariant_cast<QQuickItem*>(up->property("contentItem"));
            const qreal y = item->mapToItem(content, QPointF()).y();
            const qreal most = std::max(0.0, up->property("contentHeight").toReal() - up->height());
            up->setProperty("contentY", std::clamp(y - up->height() / 2, 0.0, most));
            return;
        }
    }

    void click(QQuickItem* item)
    {
        QVERIFY(item);
        ensureVisible(item);
        QTest::qWait(50);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    }

    void type(QQuickItem* field, const QString& text)
    {
        QVERIFY(field);
        click(field);
        QTRY_VERIFY2(field->hasActiveFocus(), qPrintable(field->objectName()));
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerBuiltInServers();
        LoggerService::instance().setConsoleEnabled(false);
        QVERIFY2(QFile::exists(everythingServerScript()), "run scripts/setup.sh: the npm packages are missing");
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_out = QDir(qEnvironmentVariable("ZARN_BIN_DIR") + QStringLiteral("/../screenshots"));
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        m_folder = std::make_unique<TempPreferencesFolder>();
        EnvironmentService::instance().loadFromText(QStringLiteral("MCP_SERVER_TIMEOUT=15000\nDEBUG_MODE=false\n"));
        awaitTask(StorageService::instance().init());
        SecureStorageService::instance().init(std::make_unique<FakeSecretStore>(m_keys));
        serviceLocator().registerInstance(SecureStorageService::instance());
        awaitTask(SettingsService::instance().init());
        // Past the onboarding gate.
        awaitTask(SecureStorageService::instance().saveGeminiApiKey(QStringLiteral("gemini-key-0123456789")));
        awaitTask(SecureStorageService::instance().saveZarnApiKey(QStringLiteral("zarn-key-0123456789")));

        QVERIFY(m_blobServer.listen(QHostAddress::LocalHost));
        serveBlobResource(m_blobServer);

        m_language = new LanguageNotifier(SettingsService::instance(), this);
        m_providers = new UiProviders(m_language, std::make_unique<FixedSystemAppearance>(false), this);
        m_providers->setOnboarding(new OnboardingNotifier({}, this),
                                   new SignInService(nullptr, nullptr, QStringLiteral("https://portal.test"),
                                                     &LoggerService::instance(), this));
        m_service = new MultiMcpService(StorageService::instance(), SecureStorageService::instance(),
                                        SettingsService::instance(), EnvironmentService::instance(), this);
        m_holder = new MultiMcpNotifier(*m_service, SecureStorageService::instance(), this);
        m_providers->setMcpServers(m_holder);
        m_engine = new QQmlApplicationEngine(this);
        m_router = createAppRouter(m_engine);
        m_providers->setRouter(m_router);
        m_providers->expose(m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/Zarn/qml/ZarnApp.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->resize(1280, 1000);
    }

    void cleanupTestCase()
    {
        awaitTask(m_service->shutdown());
    }

    void addConnectAndBrowse()
    {
        m_router->go(QStringLiteral("/settings/mcp"));
        QTRY_VERIFY(find(QStringLiteral("mcp_servers_screen")));
        QTRY_VERIFY(find(QStringLiteral("add_new_server")));
        shoot(QStringLiteral("empty-en"));

        // Add the reference server through the dialog.
        click(find(QStringLiteral("add_new_server")));
        QTRY_VERIFY(find(QStringLiteral("name_field")));
        QTest::qWait(400);  // past the dialog's opening
        type(find(QStringLiteral("name_field")), QStringLiteral("Reference"));
        type(find(QStringLiteral("id_field")), QStringLiteral("ref"));
        QQuickItem* transport = find(QStringLiteral("transport_box"));
        click(transport);
        QTest::qWait(300);
        QTest::keyClick(m_window, Qt::Key_Down);
        QTest::keyClick(m_window, Qt::Key_Down);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(find(QStringLiteral("command_field")));
        QTRY_COMPARE(transport->property("currentText").toString(), QStringLiteral("STDIO (Local)"));
        QTest::qWait(400);  // past the list's closing
        type(find(QStringLiteral("command_field")), QStringLiteral("node"));
        for (const QString& argument : {everythingServerScript(), QStringLiteral("stdio")}) {
            click(find(QStringLiteral("add_argument")));
            QTRY_VERIFY(find(QStringLiteral("argument_field")));
            QTest::qWait(400);
            type(find(QStringLiteral("argument_field")), argument);
            click(find(QStringLiteral("argument_add")));
            QTRY_VERIFY(!find(QStringLiteral("argument_field")));
        }
        shoot(QStringLiteral("add-dialog-en"));
        click(find(QStringLiteral("save")));
        QTRY_VERIFY(!find(QStringLiteral("name_field")));
        QTRY_VERIFY(find(QStringLiteral("server_card_ref")));
        QTest::qWait(400);  // past the dialog's closing
        QCOMPARE(m_service->servers().front().args().value_or(QStringList()).size(), 2);

        // Connect it.
        QQuickItem* card = find(QStringLiteral("server_card_ref"));
        click(find(QStringLiteral("connect"), card));
        QTRY_VERIFY_WITH_TIMEOUT(textOf(QStringLiteral("status"), find(QStringLiteral("server_card_ref"))) == QLatin1String("Connected"), 20000);
        QTRY_VERIFY(m_holder->toolCount() > 0);
        QCOMPARE(textOf(QStringLiteral("count_Connected")), QStringLiteral("1"));
        QCOMPARE(textOf(QStringLiteral("count_Tools")), QString::number(m_holder->toolCount()));
        QCOMPARE(textOf(QStringLiteral("count_Resources")), QString::number(m_holder->resourceCount()));
        QCOMPARE(textOf(QStringLiteral("count_Prompts")), QString::number(m_holder->promptCount()));
        // Tools, resources and prompts stand under the server's name.
        QCOMPARE(textOf(QStringLiteral("group_ref"), find(QStringLiteral("tools_card"))), QStringLiteral("Reference"));
        QCOMPARE(textOf(QStringLiteral("group_ref"), find(QStringLiteral("prompts_card"))), QStringLiteral("Reference"));
        shoot(QStringLiteral("connected-en"));

        // A prompt with its argument, then without it (the server refuses: a protocol error).
        click(find(QStringLiteral("execute_args-prompt")));
        QTRY_VERIFY(find(QStringLiteral("prompt_name")));
        QTest::qWait(400);
        type(find(QStringLiteral("argument_city")), QStringLiteral("Paris"));
        click(find(QStringLiteral("execute")));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("prompt_result")), QStringLiteral("What's weather in Paris?"), 15000);
        shoot(QStringLiteral("prompt-result-en"));
        click(find(QStringLiteral("close")));
        QTRY_VERIFY(!find(QStringLiteral("prompt_name")));
        QTest::qWait(400);
        click(find(QStringLiteral("execute_args-prompt")));
        QTRY_VERIFY(find(QStringLiteral("execute")));
        QTest::qWait(400);
        click(find(QStringLiteral("execute")));
        QTRY_VERIFY_WITH_TIMEOUT(textOf(QStringLiteral("prompt_error")).startsWith(QLatin1Char('[')), 15000);
        shoot(QStringLiteral("prompt-error-en"));
        click(find(QStringLiteral("close_x")));
        QTRY_VERIFY(!find(QStringLiteral("prompt_name")));

        // A markdown document of the reference server.
        const auto& resources = m_holder->resourceModel()->rows();
        const auto markdown = std::find_if(resources.begin(), resources.end(), [](const auto& r) {
            return r.mimeType.contains(QLatin1String("markdown"));
        });
        QVERIFY(markdown != resources.end());
        QTest::qWait(400);
        click(find(QStringLiteral("view_") + markdown->uri));
        QTRY_VERIFY(find(QStringLiteral("resource_title")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("copy_content")), 15000);
        shoot(QStringLiteral("resource-markdown-en"));
        click(find(QStringLiteral("close")));
        QTRY_VERIFY(!find(QStringLiteral("resource_title")));
    }

    void blobResourceAndFailingServer()
    {
        const QString text = threeServers(QString::fromStdString(m_service->servers().front().toJson().dump()),
                                          m_blobServer.baseUrl());
        awaitTask(m_holder->loadConfiguration(text));
        QTRY_VERIFY(find(QStringLiteral("server_card_blobs")));
        QVERIFY(find(QStringLiteral("enabled_switch"), find(QStringLiteral("server_card_blobs")))->property("checked").toBool());
        click(find(QStringLiteral("connect"), find(QStringLiteral("server_card_blobs"))));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("view_blob://picture")), 15000);
        QTest::qWait(400);
        click(find(QStringLiteral("view_blob://picture")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("resource_empty")), 15000);
        QCOMPARE(textOf(QStringLiteral("resource_empty")), QStringLiteral("No description available"));
        QVERIFY(find(QStringLiteral("copy_content")));
        shoot(QStringLiteral("resource-blob-en"));
        click(find(QStringLiteral("close")));
        QTRY_VERIFY(!find(QStringLiteral("resource_title")));
        QTest::qWait(400);

        click(find(QStringLiteral("connect"), find(QStringLiteral("server_card_broken"))));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("error_banner")), 15000);
        QVERIFY(!textOf(QStringLiteral("error_text")).isEmpty());
        ensureVisible(find(QStringLiteral("error_banner")));
        shoot(QStringLiteral("error-en"));
        qInfo("error banner: %s", qPrintable(textOf(QStringLiteral("error_text"))));
    }

    void arabic()
    {
        m_language->changeLanguage(QStringLiteral("ar"));
        QTRY_COMPARE(textOf(QStringLiteral("connect"), find(QStringLiteral("server_card_broken"))), QStringLiteral("اتصال"));
        auto* page = find(QStringLiteral("mcp_page"));
        page->setProperty("contentY", 0);
        shoot(QStringLiteral("top-ar"));
        ensureVisible(find(QStringLiteral("prompts_card")));
        shoot(QStringLiteral("lists-ar"));
        m_language->changeLanguage(QStringLiteral("en"));
    }
};

QTEST_MAIN(TestMcpServersScreen)
#include "test_mcp_servers_screen.moc"
