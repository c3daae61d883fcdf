#pragma once

#include "core/theme/color_scheme.h"

#include <QColor>
#include <QObject>
#include <QSize>
#include <QPointer>
#include <QVariantAnimation>
#include <QVariantMap>

namespace zarn {

class SystemAppearance;
class ThemeModeNotifier;

// One text style of the type scale.
struct TextStyle {
    Q_GADGET
    Q_PROPERTY(int pixelSize MEMBER pixelSize)
    Q_PROPERTY(int weight MEMBER weight)
    Q_PROPERTY(double letterSpacing MEMBER letterSpacing)
    Q_PROPERTY(QColor color MEMBER color)
public:
    int pixelSize = 14;
    int weight = 400;
    double letterSpacing = 0;
    QColor color;
    bool operator==(const TextStyle&) const = default;
};

#define ZARN_TEXT_STYLES(X)                                                                               \
    X(displayLarge) X(displayMedium) X(displaySmall) X(headlineLarge) X(headlineMedium) X(headlineSmall) \
    X(titleLarge) X(titleMedium) X(titleSmall) X(bodyLarge) X(bodyMedium) X(bodySmall) X(labelLarge)     \
    X(labelMedium) X(labelSmall)

struct TextTheme {
    Q_GADGET
#define ZARN_STYLE_PROPERTY(name) Q_PROPERTY(zarn::TextStyle name MEMBER name)
    ZARN_TEXT_STYLES(ZARN_STYLE_PROPERTY)
#undef ZARN_STYLE_PROPERTY
public:
#define ZARN_STYLE_MEMBER(name) TextStyle name;
    ZARN_TEXT_STYLES(ZARN_STYLE_MEMBER)
#undef ZARN_STYLE_MEMBER
    bool operator==(const TextTheme&) const = default;
};

// A shadow under a box: colour, offset and blur radius.
struct BoxShadow {
    Q_GADGET
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(double offsetX MEMBER offsetX)
    Q_PROPERTY(double offsetY MEMBER offsetY)
    Q_PROPERTY(double blurRadius MEMBER blurRadius)
public:
    QColor color;
    double offsetX = 0;
    double offsetY = 0;
    double blurRadius = 0;
    bool operator==(const BoxShadow&) const = default;
};

// How a rounded box is painted: a fill colour or a top-left to bottom-right gradient, a border and
// shadows. The QML `DecoratedBox` draws one.
struct BoxDecoration {
    Q_GADGET
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(QList<QColor> gradient MEMBER gradient)
    Q_PROPERTY(double radius MEMBER radius)
    Q_PROPERTY(QColor borderColor MEMBER borderColor)
    Q_PROPERTY(double borderWidth MEMBER borderWidth)
    Q_PROPERTY(QList<zarn::BoxShadow> shadows MEMBER shadows)
public:
    QColor color = Qt::transparent;
    QList<QColor> gradient;  // evenly spread; empty: the fill colour
    double radius = 0;
    QColor borderColor = Qt::transparent;
    double borderWidth = 0;
    QList<BoxShadow> shadows;
    bool operator==(const BoxDecoration&) const = default;
};

// Everything the screens take from a theme: the scheme, the type scale and the component settings.
// The component tables stay C++ data: no screen reads them, and a table of named entries is no
// contract QML could check.
struct ThemeData {
    Q_GADGET
    Q_PROPERTY(bool dark MEMBER dark)
    Q_PROPERTY(zarn::ColorScheme colorScheme MEMBER colorScheme)
    Q_PROPERTY(zarn::TextTheme textTheme MEMBER textTheme)
public:
    bool dark = false;
    ColorScheme colorScheme;
    TextTheme textTheme;
    QVariantMap appBar, card, inputDecoration, elevatedButton, outlinedButton, textButton, floatingActionButton,
        listTile, bottomNavigationBar, divider;
    bool operator==(const ThemeData&) const = default;
};

// The application's two themes and the theme in force. The QML singleton `AppTheme` is one
// instance: `AppTheme.colors` is the current scheme (animated over 200 ms on every change of the
// mode or of the desktop's preference), `AppTheme.text` the type scale, `AppTheme.dark` the
// effective brightness.
class AppTheme : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(zarn::ColorScheme colors READ colors NOTIFY colorsChanged)
    Q_PROPERTY(zarn::ThemeData theme READ theme NOTIFY darkChanged)
    Q_PROPERTY(zarn::TextTheme text READ text NOTIFY colorsChanged)
    Q_PROPERTY(int animationDuration READ animationDuration CONSTANT)
public:
    static constexpr QRgb kLightSeed = 0xff2563eb;
    static constexpr QRgb kDarkSeed = 0xff60a5fa;
    static constexpr QRgb kSecondary = 0xff7c3aed;
    static constexpr QRgb kTertiary = 0xff059669;
    static constexpr int kAnimationMs = 200;

    AppTheme(ThemeModeNotifier* mode, SystemAppearance* system, QObject* parent = nullptr);

    // Pure: built anew on each call.
    static ThemeData lightTheme();
    static ThemeData darkTheme();
    static ColorScheme lightScheme();
    static ColorScheme darkScheme();
    static TextTheme buildTextTheme(const ColorScheme& scheme);

    // A linear gradient from the top-left to the bottom-right corner through `colors`.
    Q_INVOKABLE static zarn::BoxDecoration createGradientDecoration(double radius, const QList<zarn::BoxShadow>& shadows,
                                                                    const QList<QColor>& colors);
    // Any decoration, field by field (`gradient` empty: filled with `color`).
    Q_INVOKABLE static zarn::BoxDecoration boxDecoration(double radius, const QColor& color, const QColor& borderColor,
                                                         double borderWidth, const QList<zarn::BoxShadow>& shadows,
                                                         const QList<QColor>& gradient);
    Q_INVOKABLE static zarn::BoxShadow boxShadow(const QColor& color, double offsetX, double offsetY, double blurRadius);
    // The base colour at `opacity`, a 1.2-wide border of the base colour at 15 %.
    Q_INVOKABLE static zarn::BoxDecoration createGlassmorphism(double radius, const QColor& baseColor, double opacity);
    // A colour at an opacity (QML helper: `AppTheme.alpha(AppTheme.colors.outline, 0.5)`).
    Q_INVOKABLE static QColor alpha(const QColor& color, double opacity);
    // The size of a texture `divisor` times smaller than `width` x `height`, never empty (a backdrop
    // drawn small and scaled up). Both sides change at once: a texture of one empty side crashes the
    // software renderer.
    Q_INVOKABLE static QSize reducedTextureSize(double width, double height, double divisor);

    bool dark() const { return m_dark; }
    ColorScheme colors() const { return m_colors; }
    ThemeData theme() const { return m_dark ? darkTheme() : lightTheme(); }
    TextTheme text() const { return buildTextTheme(m_colors); }
    int animationDuration() const { return kAnimationMs; }

Q_SIGNALS:
    void darkChanged();
    void colorsChanged();

private:
    void update();

    QPointer<ThemeModeNotifier> m_mode;
    QPointer<SystemAppearance> m_system;
    bool m_dark = false;
    ColorScheme m_colors;
    ColorScheme m_from;
    ColorScheme m_to;
    QVariantAnimation m_animation;
};

}  // namespace zarn

Q_DECLARE_METATYPE(zarn::TextStyle)
Q_DECLARE_METATYPE(zarn::TextTheme)
Q_DECLARE_METATYPE(zarn::BoxShadow)
Q_DECLARE_METATYPE(zarn::BoxDecoration)
Q_DECLARE_METATYPE(zarn::ThemeData)
