/*
 * Registers C++ types with QML through holder types that have no data. QML_FOREIGN names the real
 * type, which therefore needs no registration macros of its own. A singleton holder adds a static
 * create(), which the QML engine calls when it first needs the object and which passes the request
 * to QmlInstance. The remaining holders only give a type its QML name.
 */
#pragma once

// What the module Zarn.Ui shows of core: the theme, the localisation and the process-wide state
// holders, each a singleton named as the UI calls it. The objects come from QmlInstance<T>.

#include "core/qml/qml_instance.h"
#include "core/router/app_router.h"
#include "core/state/debug_mode_notifier.h"
#include "core/state/language_notifier.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_mode_notifier.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QQmlEngine>

namespace zarn::qml {

struct AppThemeSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::AppTheme)
    QML_NAMED_ELEMENT(AppTheme)
    QML_SINGLETON
public:
    // Qt looks for exactly this form: a static create taking both engines and returning a pointer
    // to the foreign type.
    static AppTheme* create(QQmlEngine* qml, QJSEngine* js) { return QmlInstance<AppTheme>::create(qml, js); }
};

// The QML name AppLocalizations belongs to LocalizationScope; the C++ class AppLocalizations goes
// by AppLocalizationsCatalogue in QML.
struct AppLocalizationsSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::LocalizationScope)
    QML_NAMED_ELEMENT(AppLocalizations)
    QML_SINGLETON
public:
    static LocalizationScope* create(QQmlEngine* qml, QJSEngine* js)
    {
        return QmlInstance<LocalizationScope>::create(qml, js);
    }
};

// QML can name this type, for instance for a property, but trying to create one fails with the
// message given.
struct AppLocalizationsCatalogueType {
    Q_GADGET
    QML_FOREIGN(zarn::AppLocalizations)
    QML_NAMED_ELEMENT(AppLocalizationsCatalogue)
    QML_UNCREATABLE("Use AppLocalizations.current")
};

// QML says Provider where C++ says Notifier, here and in the next two holders.
struct ThemeModeProviderSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::ThemeModeNotifier)
    QML_NAMED_ELEMENT(ThemeModeProvider)
    QML_SINGLETON
public:
    static ThemeModeNotifier* create(QQmlEngine* qml, QJSEngine* js)
    {
        return QmlInstance<ThemeModeNotifier>::create(qml, js);
    }
};

struct LanguageProviderSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::LanguageNotifier)
    QML_NAMED_ELEMENT(LanguageProvider)
    QML_SINGLETON
public:
    static LanguageNotifier* create(QQmlEngine* qml, QJSEngine* js)
    {
        return QmlInstance<LanguageNotifier>::create(qml, js);
    }
};

struct DebugModeProviderSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::DebugModeNotifier)
    QML_NAMED_ELEMENT(DebugModeProvider)
    QML_SINGLETON
public:
    static DebugModeNotifier* create(QQmlEngine* qml, QJSEngine* js)
    {
        return QmlInstance<DebugModeNotifier>::create(qml, js);
    }
};

struct RouterProviderSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::AppRouter)
    QML_NAMED_ELEMENT(RouterProvider)
    QML_SINGLETON
public:
    static AppRouter* create(QQmlEngine* qml, QJSEngine* js) { return QmlInstance<AppRouter>::create(qml, js); }
};

// The router's page list: what a navigator shows and what a page knows of its route.
struct NavigatorPageType {
    // Value types are copied rather than shared by pointer, and their QML names start with a
    // lower-case letter.
    Q_GADGET
    QML_FOREIGN(zarn::NavigatorPage)
    QML_VALUE_TYPE(navigatorPage)
};
struct RouterStateType {
    Q_GADGET
    QML_FOREIGN(zarn::RouterState)
    QML_VALUE_TYPE(routerState)
};
namespace PageKindForeign {
// The foreign side is a namespace, not a class, so the holder is one too, with the namespace forms
// of the macros.
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(zarn::PageKind)
QML_NAMED_ELEMENT(PageKind)
}  // namespace PageKindForeign

// The theme's value types, for the tools that read AppTheme.colors and the like.
struct ColorSchemeType {
    Q_GADGET
    QML_FOREIGN(zarn::ColorScheme)
    QML_VALUE_TYPE(colorScheme)
};
struct TextStyleType {
    Q_GADGET
    QML_FOREIGN(zarn::TextStyle)
    QML_VALUE_TYPE(textStyle)
};
struct TextThemeType {
    Q_GADGET
    QML_FOREIGN(zarn::TextTheme)
    QML_VALUE_TYPE(textTheme)
};
struct BoxShadowType {
    Q_GADGET
    QML_FOREIGN(zarn::BoxShadow)
    QML_VALUE_TYPE(boxShadow)
};
struct BoxDecorationType {
    Q_GADGET
    QML_FOREIGN(zarn::BoxDecoration)
    QML_VALUE_TYPE(boxDecoration)
};
// QML knows the type only by the name given here, so renaming the C++ struct changes the
// QML_FOREIGN line and leaves QML files as they are.
struct ThemeDataType {
    Q_GADGET
    QML_FOREIGN(zarn::ThemeData)
    QML_VALUE_TYPE(themeData)
};

}  // namespace zarn::qml
