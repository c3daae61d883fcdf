// The onboarding wizard in the application's root view under a real X server (Xvfb, xcb), driven as
// a person would: language, theme, backend key, model key, then home through the gate. Every step is
// shot at 1280x720 and 599 wide, in English and Arabic, into build/screenshots/onboarding-*.png.
#include "quick_items.h"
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
#include "platform/url_launcher.h"

#include <QCoroTimer>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

using namespace zarn;
using zarn::test::visibleItem;
using zarn::test::FakeSecretStore;

namespace {
class NoBrowser : public UrlLauncher {
public:
    bool canLaunch(const QUrl&) const override { return false; }
    bool launch(const QUrl&) override { return false; }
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
    QDir m_out;
    bool m_serversFail = false;

    // Shoots at `width` x 720, then gives the window back its size (tall enough to reach every button).
    void shoot(const QString& name, int width)
    {
        const QSize before = m_window->size();
        m_window->resize(width, 720);
        // Past the step switch (300 ms) and the colour easing.
        QTest::qWait(700);
        const QImage image = m_window->grabWindow();
        const QString path = m_out.filePath(QStringLiteral("onboarding-") + name + QStringLiteral(".png"));
        if (!image.save(path))
            qWarning("could not write %s", qPrintable(path));
        m_window->resize(before);
    }

    QQuickItem* find(const QString& name) const
    {
        const QByteArray latin = name.toLatin1();
        return visibleItem(m_window->contentItem(), QLatin1String(latin));
    }
    // The visible item of that name inside the current step.
    QQuickItem* inStep(const char* step, const char* name) const
    {
        QQuickItem* page = find(QLatin1String(step));
        if (!page)
            return nullptr;
        return visibleItem(page, QLatin1String(name));
    }


    // Scrolls the step so that the item is in view, as a person would before pressing it.
    static void ensureVisible(QQuickItem* item)
    {
        for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
            if (!up->inherits("QQuickFlickable"))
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
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    }

    void type(QQuickItem* field, const QString& text)
    {
        QVERIFY(field);
        click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keySequence(m_window, QKeySequence::SelectAll);
        QTest::keyClick(m_window, Qt::Key_Backspace);
        keys(text);
    }

    void keys(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }

    static bool interactive(QQuickItem* button) { return button && button->property("interactive").toBool(); }

private Q_SLOTS:
    void initTestCase()
    {
        LoggerService::instance().setConsoleEnabled(false);
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_out = QDir(qEnvironmentVariable("ZARN_BIN_DIR") + QStringLiteral("/../screenshots"));
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        SecureStorageService::instance().init(std::make_unique<FakeSecretStore>(m_keys));
        serviceLocator().registerInstance(SecureStorageService::instance());
        m_language = new LanguageNotifier(m_settings, this);
        m_providers = new UiProviders(m_language, std::make_unique<FixedSystemAppearance>(false), this);
        OnboardingNotifier::Dependencies deps;
        deps.reinitializeServers = [this]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(50));
            if (m_serversFail)
                throw std::runtime_error("the remote server did not answer");
        };
        m_onboarding = new OnboardingNotifier(std::move(deps), this);
        auto* signIn = new SignInService(nullptr, std::make_shared<NoBrowser>(), QStringLiteral("https://portal.test"),
                                         &LoggerService::instance(), this);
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
        m_window->resize(1280, 1000);
    }

    // Every navigation lands on the wizard; each step in both languages and widths.
    void everyStepInBothLanguages()
    {
        m_router->go(QStringLiteral("/chat"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/onboarding"));
        QTRY_VERIFY(find(QStringLiteral("step_language")));
        const char* steps[] = {"step_language", "step_theme", "step_zarn", "step_ai"};
        for (const QString language : {QStringLiteral("en"), QStringLiteral("ar")}) {
            QTRY_VERIFY(!find(QStringLiteral("stepArea"))->property("busy").toBool());
            // Choosing the language on its card turns the visible wizard at once.
            click(inStep("step_language", qPrintable(QStringLiteral("language_") + language)));
            QTRY_COMPARE(m_language->state(), language);
            QTRY_COMPARE(find(QStringLiteral("headerTitle"))->property("text").toString(),
                         language == QLatin1String("ar") ? QStringLiteral("إعداد ZARN") : QStringLiteral("ZARN Setup"));
            // Mirrored for Arabic: the first step label sits at the right.
            QQuickItem* first = find(QStringLiteral("stepLabel0"));
            QQuickItem* last = find(QStringLiteral("stepLabel3"));
            QTRY_COMPARE(first->mapToScene({}).x() > last->mapToScene({}).x(), language == QLatin1String("ar"));
            for (int step = 0; step < 4; ++step) {
                QTRY_VERIFY(find(QLatin1String(steps[step])));
                shoot(QStringLiteral("%1-%2-1280").arg(step).arg(language), 1280);
                QCOMPARE(find(QStringLiteral("headerIconTile"))->width(), 52.0);
                m_window->resize(599, 1000);
                // The compact header below 600 units.
                QTRY_COMPARE(find(QStringLiteral("headerIconTile"))->width(), 40.0);
                shoot(QStringLiteral("%1-%2-599").arg(step).arg(language), 599);
                m_window->resize(1280, 1000);
                if (step < 3)
                    QMetaObject::invokeMethod(m_onboarding, "nextStep");
            }
            for (int step = 3; step > 0; --step) {
                QTRY_VERIFY2(inStep(steps[step], "backButton"), steps[step]);
                // The step area takes no input while it switches.
                QTRY_VERIFY(!find(QStringLiteral("stepArea"))->property("busy").toBool());
                click(inStep(steps[step], "backButton"));
                QTRY_COMPARE(m_onboarding->currentStep(), step - 1);
            }
            QTRY_VERIFY(find(QStringLiteral("step_language")));
            QTRY_COMPARE(m_onboarding->currentStep(), 0);
        }
        QTRY_VERIFY(!find(QStringLiteral("stepArea"))->property("busy").toBool());
        click(inStep("step_language", "language_en"));
        QTRY_COMPARE(m_language->state(), QStringLiteral("en"));
    }

    // Keys shorter than 20 characters keep the buttons off; 20 go on, store the keys and go home.
    void keysThenHome()
    {
        QTRY_VERIFY(!find(QStringLiteral("stepArea"))->property("busy").toBool());
        click(inStep("step_language", "continueButton"));
        QTRY_VERIFY(inStep("step_theme", "continueButton"));
        QTRY_VERIFY(!find(QStringLiteral("stepArea"))->property("busy").toBool());
        click(inStep("step_theme", "continueButton"));
        QTRY_VERIFY(inStep("step_zarn", "manualToggle"));
        QTRY_VERIFY(!find(QStringLiteral("stepArea"))->property("busy").toBool());
        click(inStep("step_zarn", "manualToggle"));
        QTRY_VERIFY(inStep("step_zarn", "keyInput"));
        type(inStep("step_zarn", "keyInput"), QStringLiteral("z-key-0123456789abcd").left(19));
        QTRY_COMPARE(m_onboarding->zarnApiKeyText().size(), 19);
        QVERIFY(!interactive(inStep("step_zarn", "continueButton")));
        QTRY_COMPARE(inStep("step_zarn", "keyLengthNote")->property("text").toString(),
                     QStringLiteral("Key is too short (min. 20 characters)"));
        keys(QStringLiteral("d"));
        QTRY_COMPARE(inStep("step_zarn", "keyLengthNote")->property("text").toString(), QStringLiteral("Key format looks good"));
        QTRY_VERIFY(interactive(inStep("step_zarn", "continueButton")));
        shoot(QStringLiteral("2-en-1280-key"), 1280);
        click(inStep("step_zarn", "continueButton"));
        QTRY_COMPARE(m_keys->values.value(QStringLiteral("zarn_api_key")), QStringLiteral("z-key-0123456789abcd"));
        QTRY_VERIFY(inStep("step_ai", "keyInput"));
        QTRY_VERIFY(!find(QStringLiteral("stepArea"))->property("busy").toBool());

        type(inStep("step_ai", "keyInput"), QStringLiteral("g-key-0123456789abc"));
        QTRY_COMPARE(m_onboarding->geminiApiKeyText().size(), 19);
        QVERIFY(!interactive(inStep("step_ai", "getStartedButton")));
        keys(QStringLiteral("d"));
        QTRY_VERIFY(interactive(inStep("step_ai", "getStartedButton")));
        // A provider that takes no key hides the field but leaves "Get Started" on.
        click(inStep("step_ai", "provider_1"));
        QTRY_VERIFY(inStep("step_ai", "comingSoonArea"));
        QVERIFY(interactive(inStep("step_ai", "getStartedButton")));
        shoot(QStringLiteral("3-en-1280-soon"), 1280);

        m_serversFail = true;
        click(inStep("step_ai", "getStartedButton"));
        QTRY_COMPARE(m_keys->values.value(QStringLiteral("gemini_api_key")), QStringLiteral("g-key-0123456789abcd"));
        // The servers could not be prepared: the warning, then home all the same.
        QTRY_COMPARE(m_onboarding->validationErrorText(),
                     QStringLiteral("Warning: MCP servers failed to initialize. You can retry from Settings."));
        QTRY_VERIFY(find(QStringLiteral("okAction")) && find(QStringLiteral("okAction"))->isVisible());
        shoot(QStringLiteral("3-en-1280-warning"), 1280);
        QCOMPARE(m_router->location(), QStringLiteral("/onboarding"));
        click(find(QStringLiteral("okAction")));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/"));
        QTRY_VERIFY(find(QStringLiteral("sidebar")));
    }
};

QTEST_MAIN(TestOnboardingWizard)
#include "test_onboarding_wizard.moc"
