// The onboarding wizard in the application's root view under a real X server (Xvfb, xcb), driven as
// a person would: language, theme, backend key, model key, then home through the gate. Every step is
// shot at 1280x720 and 599 wide, in English and Arabic, into build/screenshots/onboarding-*.png.
#include "features/projects/presentation/state/project_list_changes.h"
#include "screen_driver.h"
#include "composition/ui_providers.h"
#include "core/logging/logger_service.h"
#include "core/router/app_router.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/state/language_notifier.h"
#include "fake_secret_store.h"
#include "features/onboarding/presentation/onboarding_notifier.h"
#include "features/onboarding/presentation/sign_in_service.h"
#include "platform/system_appearance.h"
#include "platform/deep_link_source.h"
#include "platform/url_launcher.h"

#include <QCoroTimer>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <atomic>
#include <memory>

using namespace zarn;
using namespace zarn::test;
using zarn::test::FakeSecretStore;

namespace {
// A browser that takes every address it is given; none unless `works`.
class RecordingBrowser : public UrlLauncher {
public:
    bool works = false;
    QList<QUrl> opened;
    bool canLaunch(const QUrl&) const override { return works; }
    bool launch(const QUrl& url) override
    {
        opened.append(url);
        return works;
    }
};

class TestLinks : public DeepLinkSource {
public:
    std::optional<QUrl> initialLink() const override { return std::nullopt; }
    void send(const QUrl& link) { Q_EMIT linkReceived(link); }
};
}  // namespace

class TestOnboardingWizard : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeSecretStore::Contents> m_keys = std::make_shared<FakeSecretStore::Contents>();
    SettingsService m_settings;
    LanguageNotifier* m_language = nullptr;
    UiProviders* m_providers = nullptr;
    OnboardingNotifier* m_onboarding = nullptr;
    AppRouter* m_router = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    ScreenDriver m_screen;
    bool m_serversFail = false;
    std::shared_ptr<RecordingBrowser> m_browser = std::make_shared<RecordingBrowser>();
    TestLinks m_links;

    // Shoots at `width` x 720, then gives the window back its size (tall enough to reach every button).
    void shoot(const QString& name, int width)
    {
        const QSize before = m_window->size();
        m_window->resize(width, 720);
        m_screen.shoot(name);
        m_window->resize(before);
        // The next press goes where the page stands at its own size again, even on a loaded machine.
        QTRY_COMPARE(m_window->contentItem()->size(), QSizeF(before));
        QTest::qWait(100);
    }

    // The visible item of that name inside the current step.
    QQuickItem* inStep(const char* step, const char* name) const
    {
        QQuickItem* page = m_screen.find(QLatin1String(step));
        if (!page)
            return nullptr;
        return visibleItem(page, QLatin1String(name));
    }

    // Frames the window draws over `ms` of idle time from now.
    int framesOver(int ms)
    {
        auto drawn = std::make_shared<std::atomic<int>>(0);
        const QMetaObject::Connection counting = connect(
            m_window, &QQuickWindow::frameSwapped, m_window, [drawn] { drawn->fetch_add(1); }, Qt::DirectConnection);
        QTest::qWait(ms);
        disconnect(counting);
        return drawn->load();
    }

    static bool interactive(QQuickItem* button) { return button && button->property("interactive").toBool(); }

private Q_SLOTS:
    void initTestCase()
    {
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        QQuickStyle::setStyle(QStringLiteral("Material"));
        serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_keys));
        // A projects list on the pages shown listens for changes of the projects.
        serviceLocator().registerLazy<ProjectListChanges>([] { return std::make_unique<ProjectListChanges>(); });
        m_language = new LanguageNotifier(m_settings, this);
        m_providers = new UiProviders(m_language, std::make_unique<FixedSystemAppearance>(false), this);
        OnboardingNotifier::Dependencies deps;
        deps.reinitializeServers = [this]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(50));
            if (m_serversFail)
                throw std::runtime_error("the remote server did not answer");
        };
        m_onboarding = new OnboardingNotifier(std::move(deps), this);
        auto* signIn = new SignInService(&m_links, m_browser, QStringLiteral("https://portal.test"),
                                         &serviceLocator().get<LoggerService>(), this);
        m_providers->setOnboarding(m_onboarding, signIn);
        m_engine = new QQmlApplicationEngine(this);
        m_router = createAppRouter(m_engine);
        m_providers->setRouter(m_router);
        m_providers->expose(m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/Zarn/qml/ZarnApp.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // Shots wait past the step switch (300 ms) and the colour easing.
        m_screen.attach(m_window, QStringLiteral("onboarding-"), 700, ScrollArea::anyFlickable());
        m_screen.setClickPause(0);
        m_window->resize(1280, 1000);
    }

    // Every navigation lands on the wizard; each step in both languages and widths.
    void everyStepInBothLanguages()
    {
        m_router->go(QStringLiteral("/chat"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/onboarding"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("step_language")));
        const char* steps[] = {"step_language", "step_theme", "step_zarn", "step_ai"};
        for (const QString language : {QStringLiteral("en"), QStringLiteral("ar")}) {
            QTRY_VERIFY(!m_screen.find(QStringLiteral("stepArea"))->property("busy").toBool());
            // Choosing the language on its card turns the visible wizard at once.
            m_screen.click(inStep("step_language", qPrintable(QStringLiteral("language_") + language)));
            QTRY_COMPARE(m_language->state(), language);
            QTRY_COMPARE(m_screen.find(QStringLiteral("headerTitle"))->property("text").toString(),
                         language == QLatin1String("ar") ? QStringLiteral("إعداد ZARN") : QStringLiteral("ZARN Setup"));
            // Mirrored for Arabic: the first step label sits at the right.
            QQuickItem* first = m_screen.find(QStringLiteral("stepLabel0"));
            QQuickItem* last = m_screen.find(QStringLiteral("stepLabel3"));
            QTRY_COMPARE(first->mapToScene({}).x() > last->mapToScene({}).x(), language == QLatin1String("ar"));
            for (int step = 0; step < 4; ++step) {
                QTRY_VERIFY(m_screen.find(QLatin1String(steps[step])));
                shoot(QStringLiteral("%1-%2-1280").arg(step).arg(language), 1280);
                QCOMPARE(m_screen.find(QStringLiteral("headerIconTile"))->width(), 52.0);
                m_window->resize(599, 1000);
                // The compact header below 600 units.
                QTRY_COMPARE(m_screen.find(QStringLiteral("headerIconTile"))->width(), 40.0);
                shoot(QStringLiteral("%1-%2-599").arg(step).arg(language), 599);
                m_window->resize(1280, 1000);
                if (step < 3)
                    QMetaObject::invokeMethod(m_onboarding, "nextStep");
            }
            for (int step = 3; step > 0; --step) {
                QTRY_VERIFY2(inStep(steps[step], "backButton"), steps[step]);
                // The step area takes no input while it switches.
                QTRY_VERIFY(!m_screen.find(QStringLiteral("stepArea"))->property("busy").toBool());
                m_screen.click(inStep(steps[step], "backButton"));
                QTRY_COMPARE(m_onboarding->currentStep(), step - 1);
            }
            QTRY_VERIFY(m_screen.find(QStringLiteral("step_language")));
            QTRY_COMPARE(m_onboarding->currentStep(), 0);
        }
        QTRY_VERIFY(!m_screen.find(QStringLiteral("stepArea"))->property("busy").toBool());
        m_screen.click(inStep("step_language", "language_en"));
        QTRY_COMPARE(m_language->state(), QStringLiteral("en"));
    }

    // Keys shorter than 20 characters keep the buttons off; 20 go on, store the keys and go home.
    void keysThenHome()
    {
        QTRY_VERIFY(!m_screen.find(QStringLiteral("stepArea"))->property("busy").toBool());
        // The language step's picture loops a few steps a second, not at every frame; once the step
        // is left, the wizard draws nothing while it waits.
        QTRY_VERIFY(inStep("step_language", "languagesPicture")->property("running").toBool());
        // Eight steps a second; a step may take more than one frame to settle (glyphs, textures),
        // but never a frame at every refresh (60).
        const int looping = framesOver(1000);
        QVERIFY2(looping > 0 && looping <= 30, qPrintable(QString::number(looping)));
        m_screen.click(inStep("step_language", "continueButton"));
        QTRY_VERIFY(inStep("step_theme", "continueButton"));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("stepArea"))->property("busy").toBool());
        QTRY_VERIFY(!m_screen.find(QStringLiteral("step_language")));
        QTest::qWait(200);
        QCOMPARE(framesOver(1000), 0);
        m_screen.click(inStep("step_theme", "continueButton"));
        QTRY_VERIFY(inStep("step_zarn", "manualToggle"));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("stepArea"))->property("busy").toBool());

        // A browser sign-in whose portal sends the key back without this sign-in's state: the person
        // is asked, by the key's last four characters, and decides.
        m_browser->works = true;
        m_screen.click(inStep("step_zarn", "signInButton"));
        QTRY_COMPARE(m_browser->opened.size(), 1);
        const QString foreignKey = QStringLiteral("b-key-0123456789wxyz");
        m_links.send(QUrl(QStringLiteral("zarn-app:/auth-callback?key=") + foreignKey));
        QTRY_VERIFY(m_screen.find(QStringLiteral("confirmAction")) && m_screen.find(QStringLiteral("confirmAction"))->isVisible());
        QVERIFY(m_screen.textOf(QStringLiteral("dialogMessage")).contains(QStringLiteral("\"wxyz\"")));
        QVERIFY(!m_screen.textOf(QStringLiteral("dialogMessage")).contains(foreignKey));
        shoot(QStringLiteral("2-en-1280-unconfirmed-key"), 1280);
        m_screen.click(m_screen.find(QStringLiteral("cancelAction")));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("confirmAction")));
        const auto notice = [this] {
            QQuickItem* snack = inStep("step_zarn", "stepNotice");
            return snack ? snack->property("text").toString() : QString();
        };
        QTRY_COMPARE(notice(), QStringLiteral("The key that the browser sent was not used."));
        QVERIFY(m_onboarding->zarnApiKeyText().isEmpty());
        m_links.send(QUrl(QStringLiteral("zarn-app:/auth-callback?key=") + foreignKey));
        QTRY_VERIFY(m_screen.find(QStringLiteral("confirmAction")) && m_screen.find(QStringLiteral("confirmAction"))->isVisible());
        m_screen.click(m_screen.find(QStringLiteral("confirmAction")));
        QTRY_COMPARE(m_onboarding->zarnApiKeyText(), foreignKey);
        QTRY_VERIFY(!m_screen.find(QStringLiteral("confirmAction")));
        QTRY_COMPARE(inStep("step_zarn", "keyLengthNote")->property("text").toString(), QStringLiteral("Key format looks good"));
        // Once taken, the sign-in is over: the same link again is refused, and the step says so.
        m_links.send(QUrl(QStringLiteral("zarn-app:/auth-callback?key=") + foreignKey));
        QTRY_VERIFY(notice().startsWith(QStringLiteral("A sign-in link was ignored")));
        QVERIFY(!m_screen.find(QStringLiteral("confirmAction")));
        m_browser->works = false;
        QMetaObject::invokeMethod(m_onboarding, "setZarnApiKey", Q_ARG(QString, QString()));
        QTRY_VERIFY(!inStep("step_zarn", "keyLengthNote"));

        m_screen.click(inStep("step_zarn", "manualToggle"));
        QTRY_VERIFY(inStep("step_zarn", "keyInput"));
        m_screen.type(inStep("step_zarn", "keyInput"), QStringLiteral("z-key-0123456789abcd").left(19));
        QTRY_COMPARE(m_onboarding->zarnApiKeyText().size(), 19);
        QVERIFY(!interactive(inStep("step_zarn", "continueButton")));
        QTRY_COMPARE(inStep("step_zarn", "keyLengthNote")->property("text").toString(),
                     QStringLiteral("Key is too short (min. 20 characters)"));
        m_screen.keys(QStringLiteral("d"));
        QTRY_COMPARE(inStep("step_zarn", "keyLengthNote")->property("text").toString(), QStringLiteral("Key format looks good"));
        QTRY_VERIFY(interactive(inStep("step_zarn", "continueButton")));
        shoot(QStringLiteral("2-en-1280-key"), 1280);
        m_screen.click(inStep("step_zarn", "continueButton"));
        QTRY_COMPARE_WITH_TIMEOUT(m_keys->values.value(QStringLiteral("zarn_api_key")), QStringLiteral("z-key-0123456789abcd"), 15000);
        QTRY_VERIFY(inStep("step_ai", "keyInput"));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("stepArea"))->property("busy").toBool());

        m_screen.type(inStep("step_ai", "keyInput"), QStringLiteral("g-key-0123456789abc"));
        QTRY_COMPARE(m_onboarding->geminiApiKeyText().size(), 19);
        QVERIFY(!interactive(inStep("step_ai", "getStartedButton")));
        m_screen.keys(QStringLiteral("d"));
        QTRY_VERIFY(interactive(inStep("step_ai", "getStartedButton")));
        // A provider that takes no key hides the field but leaves "Get Started" on.
        m_screen.click(inStep("step_ai", "provider_1"));
        QTRY_VERIFY(inStep("step_ai", "comingSoonArea"));
        QVERIFY(interactive(inStep("step_ai", "getStartedButton")));
        shoot(QStringLiteral("3-en-1280-soon"), 1280);

        m_serversFail = true;
        m_screen.click(inStep("step_ai", "getStartedButton"));
        QTRY_COMPARE(m_keys->values.value(QStringLiteral("gemini_api_key")), QStringLiteral("g-key-0123456789abcd"));
        // The servers could not be prepared: the warning, then home all the same.
        QTRY_COMPARE(m_onboarding->validationErrorText(),
                     QStringLiteral("Warning: MCP servers failed to initialize. You can retry from Settings."));
        QTRY_VERIFY(m_screen.find(QStringLiteral("okAction")) && m_screen.find(QStringLiteral("okAction"))->isVisible());
        shoot(QStringLiteral("3-en-1280-warning"), 1280);
        QCOMPARE(m_router->location(), QStringLiteral("/onboarding"));
        m_screen.click(m_screen.find(QStringLiteral("okAction")));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("sidebar")));
    }
};

QTEST_MAIN(TestOnboardingWizard)
#include "test_onboarding_wizard.moc"
