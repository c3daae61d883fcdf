// Renders the shared controls under a real X server (Xvfb, xcb) in the light theme, the dark theme
// and Arabic, into PNG files in the build folder: build/screenshots/*.png.
#include "core/services/service_locator.h"
#include "quick_items.h"
#include "composition/ui_providers.h"
#include "core/services/secure_storage_service.h"
#include "fake_secret_store.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_mode_notifier.h"
#include "core/services/settings_service.h"
#include "core/state/language_notifier.h"
#include "l10n/localization_scope.h"
#include "platform/system_appearance.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace zarn;

class TestScreenshots : public QObject {
    Q_OBJECT

    SettingsService m_settings;
    LanguageNotifier* m_language = nullptr;
    UiProviders* m_providers = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    QDir m_out;

    QImage shoot(const QString& name)
    {
        // Past the 200 ms theme animation and a few frames.
        QTest::qWait(600);
        const QImage image = m_window->grabWindow();
        test::expectIconsDrawn(m_window, __FILE__, __LINE__);
        test::expectTextsFollowLayout(m_window, __FILE__, __LINE__);
        const QString path = m_out.filePath(name + QStringLiteral(".png"));
        if (!image.save(path))
            qWarning("could not write %s", qPrintable(path));
        qInfo("screenshot: %s", qPrintable(path));
        return image;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_out = QDir(qEnvironmentVariable("ZARN_BIN_DIR") + QStringLiteral("/../screenshots"));
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        m_language = new LanguageNotifier(m_settings, this);  // settings without a store: English
        m_providers = new UiProviders(m_language, std::make_unique<FixedSystemAppearance>(false), this);
        m_engine = new QQmlApplicationEngine(this);
        m_providers->expose(m_engine);
        m_engine->load(QUrl::fromLocalFile(qEnvironmentVariable("ZARN_SOURCE_DIR") + QStringLiteral("/tests/screenshot/Gallery.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void lightDarkAndArabic()
    {
        const QImage light = shoot(QStringLiteral("controls-light"));
        QVERIFY(!light.isNull());
        // The page background is the light surface.
        QCOMPARE(QColor(light.pixel(light.width() - 5, light.height() - 5)).name(), AppTheme::lightScheme().surface.name());

        m_providers->themeMode()->setMode(ThemeModeNotifier::Dark);
        const QImage dark = shoot(QStringLiteral("controls-dark"));
        QCOMPARE(QColor(dark.pixel(dark.width() - 5, dark.height() - 5)).name(), AppTheme::darkScheme().surface.name());

        m_providers->themeMode()->setMode(ThemeModeNotifier::Light);
        QTest::qWait(300);
        QCoro::waitFor(m_providers->language()->setLanguage(QStringLiteral("ar")));
        QVERIFY(m_providers->localization()->rightToLeft());
        const QImage arabic = shoot(QStringLiteral("controls-arabic"));
        QVERIFY(arabic != light);

        QCoro::waitFor(m_providers->language()->setLanguage(QStringLiteral("en")));
        QMetaObject::invokeMethod(m_window, "openDialog");
        shoot(QStringLiteral("confirmation-dialog-light"));
    }

    // A conversation with code, a table, a tool call and a summary in light, dark and Arabic.
    void conversation()
    {
        QQmlApplicationEngine engine;
        m_providers->expose(&engine);
        engine.load(QUrl::fromLocalFile(qEnvironmentVariable("ZARN_SOURCE_DIR") + QStringLiteral("/tests/screenshot/Conversation.qml")));
        QVERIFY(!engine.rootObjects().isEmpty());
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* list = window->findChild<QQuickItem*>(QStringLiteral("conversation"));
        QVERIFY(list);
        const auto shootConversation = [&](const QString& name) {
            // Past the entrance animations (the last of six bubbles starts after 250 ms).
            QTest::qWait(1800);
            list->setProperty("followEnd", false);
            QImage top;
            for (const char* end : {"top", "end"}) {
                QMetaObject::invokeMethod(list, qstrcmp(end, "top") == 0 ? "positionViewAtBeginning" : "positionViewAtEnd");
                QTest::qWait(400);
                const QImage image = window->grabWindow();
                test::expectIconsDrawn(window, __FILE__, __LINE__);
                test::expectTextsFollowLayout(window, __FILE__, __LINE__);
                const QString path = m_out.filePath(name + QLatin1Char('-') + QLatin1String(end) + QStringLiteral(".png"));
                if (!image.save(path))
                    qWarning("could not write %s", qPrintable(path));
                qInfo("screenshot: %s", qPrintable(path));
                if (top.isNull())
                    top = image;
            }
            return top;
        };
        // Show the tool call's arguments and result.
        QTest::qWait(300);
        QMetaObject::invokeMethod(window, "expandToolCards", Q_ARG(QVariant, QVariant()));
        m_providers->themeMode()->setMode(ThemeModeNotifier::Light);
        const QImage light = shootConversation(QStringLiteral("conversation-light"));
        // The code card keeps its dark ground in the light theme (Monokai Sublime: #23241F).
        m_providers->themeMode()->setMode(ThemeModeNotifier::Dark);
        const QImage dark = shootConversation(QStringLiteral("conversation-dark"));
        QVERIFY(dark != light);
        m_providers->themeMode()->setMode(ThemeModeNotifier::Light);
        QCoro::waitFor(m_providers->language()->setLanguage(QStringLiteral("ar")));
        const QImage arabic = shootConversation(QStringLiteral("conversation-arabic"));
        QVERIFY(arabic != light);
        QCoro::waitFor(m_providers->language()->setLanguage(QStringLiteral("en")));
        m_providers->expose(m_engine);
    }

    // The chat screen: the empty state with its chips, then a scripted conversation with a tool
    // call, a summary and the debug panel, in English and Arabic.
    void chatScreen()
    {
        // The debug panel previews a stored key: "••••" and its last four characters.
        auto keys = std::make_shared<zarn::test::FakeSecretStore::Contents>();
        keys->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("screenshot-gemini-key-7f3a"));
        serviceLocator().get<SecureStorageService>().init(std::make_unique<zarn::test::FakeSecretStore>(keys));
        QQmlApplicationEngine engine;
        m_providers->expose(&engine);
        engine.load(QUrl::fromLocalFile(qEnvironmentVariable("ZARN_SOURCE_DIR") + QStringLiteral("/tests/screenshot/ChatScreenShot.qml")));
        QVERIFY(!engine.rootObjects().isEmpty());
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const auto shootChat = [&](const QString& name) {
            // Past the entrance animations (the suggestions fade in over 1.2 s).
            QTest::qWait(1600);
            const QImage image = window->grabWindow();
            test::expectIconsDrawn(window, __FILE__, __LINE__);
            test::expectTextsFollowLayout(window, __FILE__, __LINE__);
            const QString path = m_out.filePath(name + QStringLiteral(".png"));
            if (!image.save(path))
                qWarning("could not write %s", qPrintable(path));
            qInfo("screenshot: %s", qPrintable(path));
            return image;
        };
        m_providers->themeMode()->setMode(ThemeModeNotifier::Light);
        for (const char* language : {"en", "ar"}) {
            QCoro::waitFor(m_providers->language()->setLanguage(QString::fromLatin1(language)));
            QMetaObject::invokeMethod(window, "showEmpty");
            QVERIFY(window->findChild<QQuickItem*>(QStringLiteral("emptyState")));
            const QImage empty = shootChat(QStringLiteral("chat-empty-") + QLatin1String(language));
            QMetaObject::invokeMethod(window, "fill");
            QTRY_VERIFY(!window->findChild<QQuickItem*>(QStringLiteral("emptyState")));
            const QImage conversation = shootChat(QStringLiteral("chat-screen-") + QLatin1String(language));
            QVERIFY(conversation != empty);
            // Opened as a person does: the pointer rests on the button until its tool tip shows,
            // then clicks; the tool tip must not stay over the menu.
            auto* sendKeyButton = window->findChild<QQuickItem*>(QStringLiteral("sendKeyAction"));
            QVERIFY(sendKeyButton);
            const QPoint buttonCentre = sendKeyButton->mapToScene(QPointF(sendKeyButton->width() / 2, sendKeyButton->height() / 2)).toPoint();
            QTest::mouseMove(window, buttonCentre);
            QTest::qWait(900);
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, buttonCentre);
            shootChat(QStringLiteral("chat-sendkey-menu-") + QLatin1String(language));
            QMetaObject::invokeMethod(window, "closeSendKeyMenu");
            QMetaObject::invokeMethod(window, "expandDebugPanel");
            shootChat(QStringLiteral("chat-debug-") + QLatin1String(language));
        }
        QCoro::waitFor(m_providers->language()->setLanguage(QStringLiteral("en")));
        m_providers->expose(m_engine);
    }
};

QTEST_MAIN(TestScreenshots)
#include "test_screenshots.moc"

// The fakes of the chat's state holders (module Zarn.TestFakes).
Q_IMPORT_QML_PLUGIN(Zarn_TestFakesPlugin)
