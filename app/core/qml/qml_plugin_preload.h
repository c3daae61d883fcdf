#pragma once

#include <QString>
#include <QStringList>

namespace zarn {

// Loads the plugin libraries of Qt's QML modules ahead of the engine. The QML loader thread loads
// each plugin itself when a file first imports its module, one after the other on the way to the
// first page; loaded ahead on another thread, its own loading finds them in place.
class QmlPluginPreload {
public:
    // The plugin files that the modules' qmldir files name: module "A.B" has its qmldir in
    // importsFolder/A/B/, and a line "plugin name" (or "optional plugin name") names lib<name>.so
    // beside it. A module without a qmldir or without a plugin line gives none.
    static QStringList pluginFiles(const QString& importsFolder, const QStringList& moduleUris);

    // Qt's modules whose plugins a start loads before its first page: the root view's controls and
    // style, and what onboarding and the home page import (recorded from a start's library loads).
    static QStringList startModules();

    // Loads the plugin files of these modules from Qt's QML folder and keeps them loaded. A file
    // that does not load is left to the engine, which reports it when a file imports its module.
    static void load(const QStringList& moduleUris = startModules());
};

}  // namespace zarn
