/*
 * Fills, looks up, blends and compares the colours of a scheme by expanding the ZARN_COLOR_ROLES
 * table once per operation. Each of these methods defines a macro for one row, hands it to the
 * table and undefines it, so a new row reaches them all. The dark flag is no row and is handled by
 * hand.
 */
#include "core/theme/color_scheme.h"

#include "core/theme/material_color.h"

namespace zarn {

ColorScheme ColorScheme::fromSeed(QColor seed, bool dark)
{
    const auto palettes = color::TonalSpotPalettes::fromSeed(seed.rgb());
    ColorScheme scheme;
    scheme.dark = dark;
// The last parameter is called darkTone because the body also reads the function's dark argument,
// which a parameter of that name would replace. For primary the tone becomes 80 when dark is true
// and 40 otherwise.
#define ZARN_ROLE_FILL(role, palette, light, darkTone) \
    scheme.role = QColor::fromRgb(palettes.palette.tone(dark ? (darkTone) : (light)));
    ZARN_COLOR_ROLES(ZARN_ROLE_FILL)
#undef ZARN_ROLE_FILL
    return scheme;
}

QStringList ColorScheme::roleNames()
{
    QStringList names;
#define ZARN_ROLE_NAME(role, palette, light, dark) names << QStringLiteral(#role);
    ZARN_COLOR_ROLES(ZARN_ROLE_NAME)
#undef ZARN_ROLE_NAME
    return names;
}

QColor ColorScheme::role(const QString& name) const
{
#define ZARN_ROLE_GET(role, palette, light, dark) \
    if (name == QLatin1String(#role))             \
        return role;
    ZARN_COLOR_ROLES(ZARN_ROLE_GET)
#undef ZARN_ROLE_GET
    return {};
}

void ColorScheme::setRole(const QString& name, QColor value)
{
#define ZARN_ROLE_SET(role, palette, light, dark) \
    if (name == QLatin1String(#role)) {           \
        role = value;                             \
        return;                                   \
    }
    ZARN_COLOR_ROLES(ZARN_ROLE_SET)
#undef ZARN_ROLE_SET
}

namespace {
QColor mix(const QColor& a, const QColor& b, double t)
{
    // Channels of 0.2 and 0.6 at t = 0.25 give 0.3.
    auto channel = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(static_cast<float>(channel(a.redF(), b.redF())), static_cast<float>(channel(a.greenF(), b.greenF())),
                            static_cast<float>(channel(a.blueF(), b.blueF())), static_cast<float>(channel(a.alphaF(), b.alphaF())));
}
}  // namespace

ColorScheme ColorScheme::lerp(const ColorScheme& other, double t) const
{
    ColorScheme result;
    // A flag cannot be blended, so it switches halfway: t = 0.5 already takes the value of the
    // other scheme.
    result.dark = t < 0.5 ? dark : other.dark;
#define ZARN_ROLE_LERP(role, palette, light, darkTone) result.role = mix(role, other.role, t);
    ZARN_COLOR_ROLES(ZARN_ROLE_LERP)
#undef ZARN_ROLE_LERP
    return result;
}

bool ColorScheme::operator==(const ColorScheme& other) const
{
    bool same = dark == other.dark;
#define ZARN_ROLE_EQ(role, palette, light, darkTone) same = same && role == other.role;
    ZARN_COLOR_ROLES(ZARN_ROLE_EQ)
#undef ZARN_ROLE_EQ
    return same;
}

}  // namespace zarn
