// Renders the shared controls under a real X server (Xvfb, xcb) in the light theme, the dark theme
// and Arabic, into PNG files in the build folder: build/screenshots/*.png.
#include "core/qml/ui_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_mode_notifier.h"
#include "core/services/settings_service.h"
#include "core/state/language_notifier.h"
#include "l10n/localization_scope.h"
#include "platform/system_appearance.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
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
};

QTEST_MAIN(TestScreenshots)
#include "test_screenshots.moc"
