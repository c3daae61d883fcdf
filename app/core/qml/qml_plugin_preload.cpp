/*
 * Turns QML module URIs into plugin library paths by reading the modules' qmldir files, then opens
 * those libraries with dlopen so that they are already in the process when the QML engine asks for
 * them. Paths keep the order of the URIs, and the libraries are opened in that order. No state is
 * kept here and no engine is needed.
 */
#include "core/qml/qml_plugin_preload.h"

#include "core/qml/qmldir_lines.h"

#include <QFile>
#include <QLibraryInfo>

#include <dlfcn.h>

namespace zarn {

QStringList QmlPluginPreload::pluginFiles(const QString& importsFolder, const QStringList& moduleUris)
{
    QStringList files;
    for (const QString& uri : moduleUris) {
        // "A.B" under "/qml" gives "/qml/A/B/". The URI is copied first because replace() changes
        // its string in place.
        const QString folder = importsFolder + u'/' + QString(uri).replace(u'.', u'/') + u'/';
        QFile qmldir(folder + QStringLiteral("qmldir"));
        if (!qmldir.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        // The words below are views into this string, so it has to outlive the walk; the paths
        // kept are copies.
        const QString text = QString::fromUtf8(qmldir.readAll());
        forEachQmldirLine(text, [&files, &folder](QList<QStringView> words) {
            if (!words.isEmpty() && words.front() == u"optional")
                words.removeFirst();
            // Words after the name are ignored.
            if (words.size() >= 2 && words[0] == u"plugin")
                files.append(folder + QStringLiteral("lib") + words[1].toString() + QStringLiteral(".so"));
        });
    }
    return files;
}

QStringList QmlPluginPreload::startModules()
{
    return {QStringLiteral("QtQml.WorkerScript"),
            QStringLiteral("QtQuick.Window"),
            QStringLiteral("QtQuick.Templates"),
            QStringLiteral("QtQuick.Controls"),
            QStringLiteral("QtQuick.Controls.Basic"),
            QStringLiteral("QtQuick.Controls.Material"),
            QStringLiteral("QtQuick.Controls.Material.impl"),
            QStringLiteral("QtQuick.Layouts"),
            QStringLiteral("QtQuick.Shapes")};
}

void QmlPluginPreload::load(const QStringList& moduleUris)
{
    // The flags the engine's own loading uses (lazy binding, local symbols); kept loaded, as the
    // engine keeps its plugins.
    for (const QString& file : pluginFiles(QLibraryInfo::path(QLibraryInfo::QmlImportsPath), moduleUris))
        dlopen(QFile::encodeName(file).constData(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
}

}  // namespace zarn
