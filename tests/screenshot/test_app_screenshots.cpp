// The application's root view under a real X server (Xvfb, xcb): with no keys stored it shows the
// onboarding page, with both keys the home page inside the shell; at 1280x720 and 500 wide, into
// build/screenshots/app-*.png.
#include "features/projects/presentation/state/project_list_changes.h"
#include "quick_items.h"
#include "composition/ui_providers.h"
#include "core/logging/logger_service.h"
#include "core/router/app_router.h"
#include "features/onboarding/presentation/onboarding_notifier.h"
#include "features/onboarding/presentation/sign_in_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/state/language_notifier.h"
#include "fake_secret_store.h"
#include "platform/system_appearance.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

using namespace zarn;
using zarn::test::FakeSecretStore;

class TestAppScreenshots : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeSecretStore::Contents> m_keys = std::make_shared<FakeSecretStore::Contents>();
    SettingsService m_settings;
    UiProviders* m_providers = nullptr;
    AppRouter* m_router = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    QDir m_out;

    QImage shoot(const QString& name, int width)
    {
        m_window->resize(width, 720);
        // Past the page transitions and the shell's entrance.
        QTest::qWait(900);
        const QImage image = m_window->grabWindow();
        test::expectIconsDrawn(m_window, __FILE__, __LINE__);
        test::expectTextsFollowLayout(m_window, __FILE__, __LINE__);
        const QString path = m_out.filePath(name + QStringLiteral(".png"));
        if (!image.save(path))
            qWarning("could not write %s", qPrintable(path));
        qInfo("screenshot: %s", qPrintable(path));
        return image;
    }

    QQuickItem* find(const char* name) const { return m_window->findChild<QQuickItem*>(QLatin1String(name)); }

private Q_SLOTS:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_out = QDir(qEnvironmentVariable("ZARN_BIN_DIR") + QStringLiteral("/../screenshots"));
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_keys));
        // A projects list on the pages shown listens for changes of the projects.
        serviceLocator().registerLazy<ProjectListChanges>([] { return std::make_unique<ProjectListChanges>(); });
        auto* language = new LanguageNotifier(m_settings, this);
        m_providers = new UiProviders(language, std::make_unique<FixedSystemAppearance>(false), this);
        OnboardingNotifier::Dependencies onboarding;
        onboarding.reinitializeServers = []() -> QCoro::Task<> { co_return; };
        m_providers->setOnboarding(new OnboardingNotifier(std::move(onboarding), this),
                                   new SignInService(nullptr, nullptr, QStringLiteral("https://portal.test"),
                                                     &serviceLocator().get<LoggerService>(), this));
        m_engine = new QQmlApplicationEngine(this);
        m_router = createAppRouter(m_engine);
        m_providers->setRouter(m_router);
        m_providers->expose(m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/Zarn/qml/ZarnApp.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void noKeysShowsOnboarding()
    {
        m_router->go(QStringLiteral("/"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/onboarding"));
        shoot(QStringLiteral("app-onboarding-1280"), 1280);
        QTRY_VERIFY(find("stepArea"));
        QVERIFY(!find("sidebar"));
        shoot(QStringLiteral("app-onboarding-500"), 500);
    }

    // With both keys stored the gate lets "/" through (the wizard's own test stores them by hand).
    void bothKeysShowHomeInTheShell()
    {
        m_keys->values.insert(QStringLiteral("zarn_api_key"), QStringLiteral("z-key-0123456789abcdefghij"));
        m_keys->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("g-key-0123456789abcdefghij"));
        m_router->go(QStringLiteral("/"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/"));
        shoot(QStringLiteral("app-home-1280"), 1280);
        QVERIFY(find("sidebar"));
        QVERIFY(find("sidebar")->isVisible());
        shoot(QStringLiteral("app-home-500"), 500);
        QVERIFY(!find("sidebar")->isVisible());
        QVERIFY(find("bottomBar")->isVisible());

        // Medium width: no sidebar, no bar; the drawer opened as its edge gesture would.
        m_window->resize(800, 720);
        // The drawer is made once the window is as narrow as its layout.
        QObject* drawer = nullptr;
        QTRY_VERIFY((drawer = m_window->findChild<QObject*>(QStringLiteral("drawer"))));
        QTRY_VERIFY(drawer->property("interactive").toBool());
        QMetaObject::invokeMethod(drawer, "open");
        shoot(QStringLiteral("app-home-800-drawer"), 800);
        QVERIFY(!find("sidebar")->isVisible());
        QVERIFY(!find("bottomBar") || !find("bottomBar")->isVisible());
    }

    // The chat page inside the shell: an empty conversation shows the suggestions.
    void chatInTheShell()
    {
        m_router->go(QStringLiteral("/chat"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/chat"));
        QTRY_VERIFY(find("chatScreen"));
        QTRY_VERIFY(find("emptyState"));
        shoot(QStringLiteral("app-chat-1280"), 1280);
        QVERIFY(find("sidebar")->isVisible());
    }
};

QTEST_MAIN(TestAppScreenshots)
#include "test_app_screenshots.moc"
