// The theme: both colour schemes against the reference implementation of the Material colour
// utilities, the brand overrides, the component settings, the decorations and the theme mode.
#include "core/json.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_color.h"
#include "core/theme/theme_mode_notifier.h"
#include "platform/system_appearance.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace zarn;

// Compares the app's theme with values computed once by a Node script and with fixed design
// values. The role tests read the parsed reference that initTestCase stores; the others build the
// theme objects they need, so they do not depend on each other's order.
class TestAppTheme : public QObject {
    Q_OBJECT

    Json m_reference;

    // Drops the alpha and uses upper case, as the expected strings do, since name() returns
    // lower-case digits: "#2563eb" becomes "#2563EB".
    static QString hex(const QColor& color) { return color.name(QColor::HexRgb).toUpper(); }
    // Opacity in percent (colours keep it in 16 bits).
    static int percent(const QColor& color) { return qRound(color.alphaF() * 100); }

private Q_SLOTS:
    // Runs once before the tests, and a failure here keeps them from running. It needs
    // ZARN_SOURCE_DIR to point at the source tree, with node_modules in it, and node on the search
    // path. The two arguments give the seed colour of each scheme.
    void initTestCase()
    {
        const QString source = qEnvironmentVariable("ZARN_SOURCE_DIR");
        QProcess node;
        node.start(QStringLiteral("node"), {source + QStringLiteral("/tests/theme/material_scheme_reference.mjs"),
                                            source + QStringLiteral("/node_modules"), QStringLiteral("light=#2563EB"),
                                            QStringLiteral("dark=#60A5FA")});
        // Also false when node could not be started at all, not only after 30 seconds.
        QVERIFY2(node.waitForFinished(30000), "node did not finish");
        QVERIFY2(node.exitCode() == 0, node.readAllStandardError().constData());
        m_reference = Json::parse(node.readAllStandardOutput().toStdString());
        QVERIFY(m_reference.contains("light") && m_reference.contains("dark"));
    }

    void schemeMatchesReferenceRoleByRole_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("role");
        // Makes one row per role and brightness, tagged like "dark secondary", so a failure names
        // the exact role and the other rows still run.
        for (const bool dark : {false, true})
            for (const QString& role : ColorScheme::roleNames())
                QTest::addRow("%s %s", dark ? "dark" : "light", qPrintable(role)) << dark << role;
    }
    void schemeMatchesReferenceRoleByRole()
    {
        QFETCH(bool, dark);
        QFETCH(QString, role);
        const ColorScheme scheme = dark ? AppTheme::darkScheme() : AppTheme::lightScheme();
        const Json& expected = m_reference.at(dark ? "dark" : "light");
        // Checked before the lookup below, so a role missing from the script's output fails with a
        // clear message.
        QVERIFY2(expected.contains(role.toStdString()), "the reference script lacks this role");
        QString want = QString::fromStdString(expected.at(role.toStdString()).get<std::string>());
        // The brand's secondary and tertiary replace the derived ones in both themes.
        if (role == QLatin1String("secondary"))
            want = QStringLiteral("#7C3AED");
        else if (role == QLatin1String("tertiary"))
            want = QStringLiteral("#059669");
        QCOMPARE(hex(scheme.role(role)), want);
    }

    // Guards the role test above: if the seed itself gave the brand's secondary, that test could
    // not tell whether the override was applied.
    void derivedSecondaryDiffersFromOverride()
    {
        // The override is visible: the derived scheme would have had another secondary.
        const ColorScheme derived = ColorScheme::fromSeed(QColor(0x2563eb), false);
        // The scheme made straight from the seed must match the reference without any replacement,
        // here in its light form.
        QCOMPARE(hex(derived.secondary), QString::fromStdString(m_reference.at("light").at("secondary").get<std::string>()));
        QVERIFY(hex(derived.secondary) != QStringLiteral("#7C3AED"));
        // These go through the complete themes rather than the bare schemes, so the overrides must
        // reach the colour scheme inside ThemeData too.
        QCOMPARE(hex(AppTheme::lightTheme().colorScheme.tertiary), QStringLiteral("#059669"));
        QCOMPARE(hex(AppTheme::darkTheme().colorScheme.secondary), QStringLiteral("#7C3AED"));
    }

    // Besides the two seeds, the rows take extremes: red and yellow are fully saturated, while
    // grey, black and white have almost no chroma, where the hue carries little meaning.
    void hctRoundTripsThroughTheSolver_data()
    {
        QTest::addColumn<QRgb>("argb");
        QTest::newRow("seed light") << QRgb(0xff2563eb);
        QTest::newRow("seed dark") << QRgb(0xff60a5fa);
        QTest::newRow("red") << QRgb(0xffff0000);
        QTest::newRow("yellow") << QRgb(0xffffff00);
        QTest::newRow("grey") << QRgb(0xff808080);
        QTest::newRow("black") << QRgb(0xff000000);
        QTest::newRow("white") << QRgb(0xffffffff);
    }
    void hctRoundTripsThroughTheSolver()
    {
        QFETCH(QRgb, argb);
        const color::Hct hct = color::Hct::fromArgb(argb);
        // Solving from hue, chroma and tone must give back the very same 32-bit value, not just a
        // close colour; a channel off by one fails.
        QCOMPARE(color::Hct::from(hct.hue, hct.chroma, hct.tone).argb, argb);
    }

    void componentSettingsFollowTheBrightness()
    {
        const ThemeData light = AppTheme::lightTheme();
        const ThemeData dark = AppTheme::darkTheme();
        QVERIFY(!light.dark && dark.dark);
        // Opacities are compared as rounded percentages because 0.1 is stored as 6554 of 65535,
        // about 0.10001, which still rounds to 10.
        QCOMPARE(percent(light.card.value("shadowColor").value<QColor>()), 10);
        QCOMPARE(percent(dark.card.value("shadowColor").value<QColor>()), 20);
        QCOMPARE(percent(light.inputDecoration.value("enabledBorderColor").value<QColor>()), 20);
        QCOMPARE(percent(dark.inputDecoration.value("enabledBorderColor").value<QColor>()), 30);
        QCOMPARE(percent(light.appBar.value("backgroundColor").value<QColor>()), 80);
        QCOMPARE(light.card.value("radius").toInt(), 16);
        QCOMPARE(light.outlinedButton.value("borderWidth").toDouble(), 1.5);
        QCOMPARE(light.divider.value("thickness").toDouble(), 0.5);
        // Pure: built anew, equal each time.
        QVERIFY(AppTheme::lightTheme() == light);
    }

    void typeScale()
    {
        const TextTheme t = AppTheme::lightTheme().textTheme;
        const ColorScheme s = AppTheme::lightScheme();
        QCOMPARE(t.displayLarge.pixelSize, 57);
        QCOMPARE(t.displayLarge.letterSpacing, -0.25);
        QCOMPARE(t.headlineLarge.weight, 600);
        QCOMPARE(t.titleMedium.letterSpacing, 0.15);
        QCOMPARE(t.labelSmall.pixelSize, 11);
        // The medium body text takes the main text colour of the scheme, while the small body and
        // label styles take the quieter variant. Comparing with the scheme instead of fixed values
        // keeps this valid when the seed changes.
        QCOMPARE(t.bodyMedium.color, s.onSurface);
        QCOMPARE(t.bodySmall.color, s.onSurfaceVariant);
        QCOMPARE(t.labelSmall.color, s.onSurfaceVariant);
    }

    // Checks how the arguments end up in the decoration. For glass, 16 is the radius and 0.1 the
    // opacity of the white fill, while the border comes out stronger than the fill, at 15 percent.
    void decorations()
    {
        const BoxDecoration glass = AppTheme::createGlassmorphism(16, Qt::white, 0.1);
        QCOMPARE(glass.radius, 16.0);
        QCOMPARE(percent(glass.color), 10);
        QCOMPARE(glass.borderWidth, 1.2);
        QCOMPARE(percent(glass.borderColor), 15);
        QVERIFY(glass.gradient.isEmpty());

        const BoxShadow shadow = AppTheme::boxShadow(QColor(0, 0, 0, 80), 0, 4, 12);
        const BoxDecoration gradient =
            AppTheme::createGradientDecoration(12, {shadow}, {QColor(0x2563eb), QColor(0x3b82f6)});
        QCOMPARE(gradient.radius, 12.0);
        // The extra parentheses keep the comma between the two colours from splitting the macro's
        // arguments.
        QCOMPARE(gradient.gradient, (QList<QColor>{QColor(0x2563eb), QColor(0x3b82f6)}));
        QCOMPARE(gradient.shadows, QList<BoxShadow>{shadow});
        QCOMPARE(gradient.shadows.at(0).blurRadius, 12.0);
        // With a gradient the plain fill stays transparent, so only the gradient gives the colour.
        QCOMPARE(gradient.color, QColor(Qt::transparent));
    }

    // System is only a starting point: after the first toggle the mode swaps between light and
    // dark and does not return to it.
    void toggleFromSystemGivesLightThenDark()
    {
        ThemeModeNotifier mode;
        QCOMPARE(mode.mode(), ThemeModeNotifier::System);
        mode.toggleTheme();
        QCOMPARE(mode.mode(), ThemeModeNotifier::Light);
        mode.toggleTheme();
        QCOMPARE(mode.mode(), ThemeModeNotifier::Dark);
        mode.toggleTheme();
        QCOMPARE(mode.mode(), ThemeModeNotifier::Light);
    }

    void effectiveBrightness_data()
    {
        // The mode travels as an int, which test data can hold without registering the enum, and
        // is cast back before use.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("desktopDark");
        QTest::addColumn<bool>("dark");
        QTest::newRow("system on light desktop") << int(ThemeModeNotifier::System) << false << false;
        QTest::newRow("system on dark desktop") << int(ThemeModeNotifier::System) << true << true;
        // In this row and the next the desktop prefers the opposite, which proves that an explicit
        // mode wins over it.
        QTest::newRow("light on dark desktop") << int(ThemeModeNotifier::Light) << true << false;
        QTest::newRow("dark on light desktop") << int(ThemeModeNotifier::Dark) << false << true;
    }
    void effectiveBrightness()
    {
        QFETCH(int, mode);
        QFETCH(bool, desktopDark);
        QFETCH(bool, dark);
        ThemeModeNotifier notifier;
        FixedSystemAppearance desktop(desktopDark);
        notifier.setMode(static_cast<ThemeModeNotifier::Mode>(mode));
        // The theme receives pointers to both objects, so they are declared first and destroyed
        // after it. The mode is set beforehand, so the colours are expected to be final right
        // away, with no animation to wait for.
        AppTheme theme(&notifier, &desktop);
        QCOMPARE(theme.dark(), dark);
        QCOMPARE(theme.colors(), dark ? AppTheme::darkScheme() : AppTheme::lightScheme());
    }

    void changeAnimatesOver200ms()
    {
        ThemeModeNotifier notifier;
        FixedSystemAppearance desktop(false);
        AppTheme theme(&notifier, &desktop);
        QSignalSpy colors(&theme, &AppTheme::colorsChanged);
        QSignalSpy dark(&theme, &AppTheme::darkChanged);
        desktop.setPrefersDark(true);  // system mode follows the desktop
        // The brightness flag switches at once and only once, ahead of the colours.
        QCOMPARE(dark.count(), 1);
        QVERIFY(theme.dark());
        // Not there at once: the colours move over the animation.
        QVERIFY(theme.colors() != AppTheme::darkScheme());
        // Polls until the last step has arrived; two seconds leave a slow machine ample room over
        // the 200 ms animation.
        QTRY_COMPARE_WITH_TIMEOUT(theme.colors(), AppTheme::darkScheme(), 2000);
        // A direct jump would signal once, so two or more signals show that there were steps in
        // between.
        QVERIFY(colors.count() >= 2);
        // Toggling from system on a dark desktop sets light: the interface turns light.
        notifier.toggleTheme();
        QVERIFY(!theme.dark());
        QTRY_COMPARE_WITH_TIMEOUT(theme.colors(), AppTheme::lightScheme(), 2000);
    }
};

// The test class is declared in this source file, so its generated moc code has to be included
// after it.
QTEST_MAIN(TestAppTheme)
#include "test_app_theme.moc"
