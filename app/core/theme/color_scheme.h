/*
 * Defines the value type that carries the colours of one theme, with its colour fields and
 * properties generated from a single table. A row names a role, the TonalSpotPalettes member it
 * draws from, and its light and dark tones, so the palette column has to match a member name
 * there. The class expands the table for its properties and fields, and the method bodies expand
 * it again to fill, find, blend and compare them. fromSeed fills every role, while a
 * default-constructed scheme holds invalid colours.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

// Every role of a Material 3 colour scheme, with the palette and the light and dark tone it takes
// in the tonal-spot scheme at standard contrast (the tones that the dynamic-colour rules settle on
// there for any seed).
//        role                     palette         light dark
#define ZARN_COLOR_ROLES(X)                                      \
    X(primary, primary, 40, 80)                                  \
    X(onPrimary, primary, 100, 20)                               \
    X(primaryContainer, primary, 90, 30)                         \
    X(onPrimaryContainer, primary, 30, 90)                       \
    X(primaryFixed, primary, 90, 90)                             \
    X(primaryFixedDim, primary, 80, 80)                          \
    X(onPrimaryFixed, primary, 10, 10)                           \
    X(onPrimaryFixedVariant, primary, 30, 30)                    \
    X(secondary, secondary, 40, 80)                              \
    X(onSecondary, secondary, 100, 20)                           \
    X(secondaryContainer, secondary, 90, 30)                     \
    X(onSecondaryContainer, secondary, 30, 90)                   \
    X(secondaryFixed, secondary, 90, 90)                         \
    X(secondaryFixedDim, secondary, 80, 80)                      \
    X(onSecondaryFixed, secondary, 10, 10)                       \
    X(onSecondaryFixedVariant, secondary, 30, 30)                \
    X(tertiary, tertiary, 40, 80)                                \
    X(onTertiary, tertiary, 100, 20)                             \
    X(tertiaryContainer, tertiary, 90, 30)                       \
    X(onTertiaryContainer, tertiary, 30, 90)                     \
    X(tertiaryFixed, tertiary, 90, 90)                           \
    X(tertiaryFixedDim, tertiary, 80, 80)                        \
    X(onTertiaryFixed, tertiary, 10, 10)                         \
    X(onTertiaryFixedVariant, tertiary, 30, 30)                  \
    X(error, error, 40, 80)                                      \
    X(onError, error, 100, 20)                                   \
    X(errorContainer, error, 90, 30)                             \
    X(onErrorContainer, error, 30, 90)                           \
    X(surface, neutral, 98, 6)                                   \
    X(onSurface, neutral, 10, 90)                                \
    X(surfaceDim, neutral, 87, 6)                                \
    X(surfaceBright, neutral, 98, 24)                            \
    X(surfaceContainerLowest, neutral, 100, 4)                   \
    X(surfaceContainerLow, neutral, 96, 10)                      \
    X(surfaceContainer, neutral, 94, 12)                         \
    X(surfaceContainerHigh, neutral, 92, 17)                     \
    X(surfaceContainerHighest, neutral, 90, 22)                  \
    X(surfaceVariant, neutralVariant, 90, 30)                    \
    X(onSurfaceVariant, neutralVariant, 30, 80)                  \
    X(outline, neutralVariant, 50, 60)                           \
    X(outlineVariant, neutralVariant, 80, 30)                    \
    X(shadow, neutral, 0, 0)                                     \
    X(scrim, neutral, 0, 0)                                      \
    X(inverseSurface, neutral, 20, 90)                           \
    X(inverseOnSurface, neutral, 95, 20)                         \
    X(inversePrimary, primary, 80, 40)                           \
    X(surfaceTint, primary, 40, 80)

namespace zarn {

// A Material 3 colour scheme. Opaque colours; readable from QML as `scheme.primary` and so on.
class ColorScheme {
    // A gadget has a meta-object without being a QObject, so a scheme can be copied like a plain
    // value. It also has no signals: the MEMBER properties read and write the fields directly and
    // announce no change.
    Q_GADGET
#define ZARN_ROLE_PROPERTY(role, palette, light, dark) Q_PROPERTY(QColor role MEMBER role)
    ZARN_COLOR_ROLES(ZARN_ROLE_PROPERTY)
#undef ZARN_ROLE_PROPERTY
    Q_PROPERTY(bool dark MEMBER dark)
public:
// Each row yields one public field of the role's name. Properties, role() and setRole() all reach
// this same field, so there is no second copy to keep in step.
#define ZARN_ROLE_MEMBER(role, palette, light, dark) QColor role;
    ZARN_COLOR_ROLES(ZARN_ROLE_MEMBER)
#undef ZARN_ROLE_MEMBER
    bool dark = false;

    // The tonal-spot scheme of a seed colour.
    static ColorScheme fromSeed(QColor seed, bool dark);

    // Names come in table order, from primary to surfaceTint. The dark flag is not among them.
    static QStringList roleNames();
    // Compares the name, case included, with one row after another. An unknown name gives an
    // invalid QColor.
    QColor role(const QString& name) const;
    // An unknown name changes nothing, and dark cannot be set this way.
    void setRole(const QString& name, QColor value);
    // Every role t of the way from this scheme to `other` (t from 0 to 1).
    ColorScheme lerp(const ColorScheme& other, double t) const;

    // Equal means the same dark flag and every role equal. QColor also compares the colour spec,
    // so an RGB and an HSV value of the same look count as different.
    bool operator==(const ColorScheme& other) const;
    bool operator!=(const ColorScheme& other) const { return !(*this == other); }
};

}  // namespace zarn

// Lets a scheme travel inside a QVariant. The macro specialises a Qt template, so it stands
// outside the namespace and takes the full type name.
Q_DECLARE_METATYPE(zarn::ColorScheme)
