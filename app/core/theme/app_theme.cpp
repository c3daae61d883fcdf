/*
 * Builds the light and dark themes and keeps the colours in force, fading between schemes when the
 * effective brightness changes. Mode and desktop signals both lead to update(), which works out
 * the brightness, announces it and starts the animation. Each animation step blends m_from and
 * m_to into m_colors and emits colorsChanged. The theme property therefore jumps to the new theme
 * at once, while the colours and the text styles built from them move gradually. The static
 * builders hold no state and can be used without an instance.
 */
#include "core/theme/app_theme.h"

#include "core/theme/theme_mode_notifier.h"
#include "platform/system_appearance.h"

#include <QEasingCurve>
#include <QSize>
#include <algorithm>
#include <cmath>

namespace zarn {

namespace {

// Light and dark each come from their own seed colour, so changing one seed leaves the other
// scheme as it is.
ColorScheme schemeFor(QRgb seed, bool dark)
{
    ColorScheme scheme = ColorScheme::fromSeed(QColor::fromRgb(seed), dark);
    // The brand's secondary and tertiary replace the derived ones; their "on" and container roles
    // stay derived.
    scheme.secondary = QColor::fromRgb(AppTheme::kSecondary);
    scheme.tertiary = QColor::fromRgb(AppTheme::kTertiary);
    return scheme;
}

QVariantMap padding(double horizontal, double vertical)
{
    return {{QStringLiteral("horizontal"), horizontal}, {QStringLiteral("vertical"), vertical}};
}

// Fills the component tables from one scheme, so a colour changed there reaches every table that
// uses it. The keys are plain strings: a misspelt one compiles and is simply not found by a
// reader.
ThemeData buildTheme(bool dark)
{
    ThemeData theme;
    theme.dark = dark;
    // The chained assignment yields the member, so s refers to the scheme inside theme and not to
    // the temporary; it is valid as long as theme is.
    const ColorScheme& s = theme.colorScheme = dark ? AppTheme::darkScheme() : AppTheme::lightScheme();
    theme.textTheme = AppTheme::buildTextTheme(s);
    // An invalid role colour falls back to a usable one, here black; the card tint and the input
    // fill below do the same with primary and surface.
    const QColor shadow = s.shadow.isValid() ? s.shadow : QColor(Qt::black);
    const double shadowOpacity = dark ? 0.2 : 0.1;
    auto label = [](int size, int weight) {
        return QVariantMap{{QStringLiteral("pixelSize"), size}, {QStringLiteral("weight"), weight}};
    };

    theme.appBar = {
        {QStringLiteral("backgroundColor"), AppTheme::alpha(s.surface, 0.8)},
        {QStringLiteral("foregroundColor"), s.onSurface},
        {QStringLiteral("elevation"), 0},
        {QStringLiteral("scrolledUnderElevation"), 0},
        {QStringLiteral("surfaceTintColor"), QColor(Qt::transparent)},
        {QStringLiteral("centerTitle"), false},
        {QStringLiteral("titleStyle"), QVariantMap{{QStringLiteral("color"), s.onSurface},
                                                   {QStringLiteral("pixelSize"), 20},
                                                   {QStringLiteral("weight"), 600}}},
    };
    theme.card = {
        {QStringLiteral("elevation"), 2},
        {QStringLiteral("shadowColor"), AppTheme::alpha(shadow, shadowOpacity)},
        {QStringLiteral("surfaceTintColor"), AppTheme::alpha(s.surfaceTint.isValid() ? s.surfaceTint : s.primary, 0.05)},
        {QStringLiteral("margin"), padding(16, 8)},
        {QStringLiteral("radius"), 16},
    };
    // The border shows its state twice: a faint outline 1 wide when enabled, the full primary
    // colour 2 wide when focused. The outline is stronger in the dark theme, 0.3 against 0.2.
    theme.inputDecoration = {
        {QStringLiteral("filled"), true},
        {QStringLiteral("fillColor"), s.surfaceContainerHighest.isValid() ? s.surfaceContainerHighest : s.surface},
        {QStringLiteral("contentPadding"), 16},
        {QStringLiteral("radius"), 12},
        {QStringLiteral("borderWidth"), 0},
        {QStringLiteral("enabledBorderColor"), AppTheme::alpha(s.outline, dark ? 0.3 : 0.2)},
        {QStringLiteral("enabledBorderWidth"), 1},
        {QStringLiteral("focusedBorderColor"), s.primary},
        {QStringLiteral("focusedBorderWidth"), 2},
        {QStringLiteral("labelColor"), s.onSurfaceVariant},
        {QStringLiteral("labelWeight"), 500},
        {QStringLiteral("floatingLabel"), QStringLiteral("auto")},
        {QStringLiteral("floatingLabelAlignment"), QStringLiteral("start")},
        {QStringLiteral("dense"), false},
        {QStringLiteral("collapsed"), false},
    };
    theme.elevatedButton = {
        {QStringLiteral("padding"), padding(24, 16)},
        {QStringLiteral("elevation"), 2},
        {QStringLiteral("shadowColor"), AppTheme::alpha(shadow, shadowOpacity)},
        {QStringLiteral("radius"), 12},
        {QStringLiteral("label"), label(16, 600)},
    };
    theme.outlinedButton = {
        {QStringLiteral("padding"), padding(24, 16)},
        {QStringLiteral("radius"), 12},
        {QStringLiteral("borderColor"), AppTheme::alpha(s.outline, 0.5)},
        {QStringLiteral("borderWidth"), 1.5},
        {QStringLiteral("label"), label(16, 600)},
    };
    theme.textButton = {
        {QStringLiteral("padding"), padding(16, 8)},
        {QStringLiteral("label"), label(16, 600)},
    };
    theme.floatingActionButton = {
        {QStringLiteral("elevation"), 4},
        {QStringLiteral("pressedElevation"), 8},
        {QStringLiteral("radius"), 16},
    };
    theme.listTile = {
        {QStringLiteral("radius"), 12},
        {QStringLiteral("contentPadding"), padding(16, 8)},
    };
    theme.bottomNavigationBar = {
        {QStringLiteral("backgroundColor"), s.surface},
        {QStringLiteral("elevation"), 4},
        {QStringLiteral("selectedItemColor"), s.primary},
        {QStringLiteral("unselectedItemColor"), s.onSurfaceVariant},
        {QStringLiteral("selectedLabel"), label(12, 600)},
        {QStringLiteral("unselectedLabel"), label(12, 500)},
        {QStringLiteral("fixed"), true},
    };
    theme.divider = {
        {QStringLiteral("color"), s.outlineVariant},
        {QStringLiteral("space"), 1},
        {QStringLiteral("thickness"), 0.5},
    };
    return theme;
}

}  // namespace

// Either source may be null. Both are held as QPointer, so one destroyed later also reads as null:
// no mode counts as System, and no desktop source counts as light.
AppTheme::AppTheme(ThemeModeNotifier* mode, SystemAppearance* system, QObject* parent)
    : QObject(parent), m_mode(mode), m_system(system)
{
    m_animation.setDuration(kAnimationMs);
    m_animation.setEasingCurve(QEasingCurve::Linear);
    // The ends are doubles so that the animation yields fractions; integer ends would be
    // interpolated as integers and lose the steps between.
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_colors = m_from.lerp(m_to, value.toDouble());
        Q_EMIT colorsChanged();
    });
    // Settles on the exact target, whatever rounding the last blend left.
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        m_colors = m_to;
        Q_EMIT colorsChanged();
    });
    if (m_mode)
        connect(m_mode, &ThemeModeNotifier::stateChanged, this, &AppTheme::update);
    if (m_system)
        connect(m_system, &SystemAppearance::prefersDarkChanged, this, &AppTheme::update);

    // Dark mode wins outright; the desktop's preference counts only in System mode or without a
    // mode object. Any other mode gives light, even on a dark desktop. The rule must match the one
    // in update(), or the first change signal could flip the theme for no reason.
    m_dark = (m_mode && m_mode->mode() == ThemeModeNotifier::Dark) ||
             ((!m_mode || m_mode->mode() == ThemeModeNotifier::System) && m_system && m_system->prefersDark());
    // Current and target colours start equal, so the first scheme is there at once without a fade.
    m_colors = m_to = m_dark ? darkScheme() : lightScheme();
}

void AppTheme::update()
{
    const auto mode = m_mode ? m_mode->mode() : ThemeModeNotifier::System;
    const bool dark = mode == ThemeModeNotifier::Dark ||
                      (mode == ThemeModeNotifier::System && m_system && m_system->prefersDark());
    // Going from System to Dark on a desktop that is already dark ends here, without signals or a
    // restarted fade.
    if (dark == m_dark)
        return;
    // Stored before the signal, so a handler that reads dark() or theme() gets the new value;
    // colors() still gives the old colours at that point.
    m_dark = dark;
    Q_EMIT darkChanged();
    // From wherever a running change has got to.
    m_animation.stop();
    // Stopping midway does not emit finished, so m_colors still holds the blend on show. A change
    // reversed at 40 % starts from that mix instead of jumping to a full scheme.
    m_from = m_colors;
    m_to = dark ? darkScheme() : lightScheme();
    // Both ends must be in place by now, since the valueChanged handler blends them from the first
    // step on.
    m_animation.start();
}

ColorScheme AppTheme::lightScheme() { return schemeFor(kLightSeed, false); }
ColorScheme AppTheme::darkScheme() { return schemeFor(kDarkSeed, true); }
ThemeData AppTheme::lightTheme() { return buildTheme(false); }
ThemeData AppTheme::darkTheme() { return buildTheme(true); }

// The colours are copied into the styles, so a text theme does not follow later scheme changes;
// text() builds a new one from the current colours on each read.
TextTheme AppTheme::buildTextTheme(const ColorScheme& s)
{
    // The default colour is an invalid QColor, which stands for onSurface; bodySmall and
    // labelSmall pass the quieter onSurfaceVariant instead.
    auto style = [&s](int size, int weight, double spacing, const QColor& color = {}) {
        return TextStyle{size, weight, spacing, color.isValid() ? color : s.onSurface};
    };
    TextTheme t;
    t.displayLarge = style(57, 400, -0.25);
    t.displayMedium = style(45, 400, 0);
    t.displaySmall = style(36, 400, 0);
    t.headlineLarge = style(32, 600, 0);
    t.headlineMedium = style(28, 600, 0);
    t.headlineSmall = style(24, 600, 0);
    t.titleLarge = style(22, 600, 0);
    t.titleMedium = style(18, 600, 0.15);
    t.titleSmall = style(16, 600, 0.1);
    t.bodyLarge = style(16, 400, 0.5);
    t.bodyMedium = style(14, 400, 0.25);
    t.bodySmall = style(12, 400, 0.4, s.onSurfaceVariant);
    t.labelLarge = style(14, 600, 0.1);
    t.labelMedium = style(12, 600, 0.5);
    t.labelSmall = style(11, 600, 0.5, s.onSurfaceVariant);
    return t;
}

// The fill and border keep their transparent defaults, so an empty colour list leaves just the
// shadows to paint.
BoxDecoration AppTheme::createGradientDecoration(double radius, const QList<BoxShadow>& shadows,
                                                 const QList<QColor>& colors)
{
    BoxDecoration decoration;
    decoration.radius = radius;
    decoration.gradient = colors;
    decoration.shadows = shadows;
    return decoration;
}

BoxDecoration AppTheme::boxDecoration(double radius, const QColor& color, const QColor& borderColor, double borderWidth,
                                      const QList<BoxShadow>& shadows, const QList<QColor>& gradient)
{
    // Filled by position: the order must follow the fields of BoxDecoration, which differs from
    // the parameter order.
    return BoxDecoration{color, gradient, radius, borderColor, borderWidth, shadows};
}

BoxShadow AppTheme::boxShadow(const QColor& color, double offsetX, double offsetY, double blurRadius)
{
    return BoxShadow{color, offsetX, offsetY, blurRadius};
}

BoxDecoration AppTheme::createGlassmorphism(double radius, const QColor& baseColor, double opacity)
{
    BoxDecoration decoration;
    decoration.radius = radius;
    decoration.color = alpha(baseColor, opacity);
    decoration.borderColor = alpha(baseColor, 0.15);
    decoration.borderWidth = 1.2;
    return decoration;
}

QSize AppTheme::reducedTextureSize(double width, double height, double divisor)
{
    // A zero or negative divisor counts as 1, which avoids dividing by zero and keeps the full
    // size.
    const double by = divisor > 0 ? divisor : 1;
    // Rounding up keeps a partly covered last pixel: 1001 x 300 by 4 gives 251 x 75, and a width
    // of 0 gives 1.
    return QSize(std::max(1, int(std::ceil(width / by))), std::max(1, int(std::ceil(height / by))));
}

// The opacity replaces the colour's own alpha and is not multiplied with it: a half-transparent
// colour at 0.8 comes out at 0.8. It must lie between 0 and 1.
QColor AppTheme::alpha(const QColor& color, double opacity)
{
    QColor result = color;
    result.setAlphaF(static_cast<float>(opacity));
    return result;
}

}  // namespace zarn
