#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

namespace zarn {

// Where the file of each QML type of the application's modules lies, read from the modules' qmldir
// files in the resources ("Name version path" lines under "prefer"). Pages are built from these
// files by URL: the engine then takes their compiled form, and loading one can start on the loader
// thread before it is shown.
class QmlTypeFiles {
public:
    // The file of a type of the modules under ":/Zarn"; empty for a type no module lists.
    static QUrl url(const QString& typeName);

    // The types of one qmldir's text, as file URLs; `folder` (":/A/B/") stands in for a missing
    // "prefer" line. Singletons are left out: nothing builds them by URL.
    static QHash<QString, QUrl> parse(const QString& qmldir, const QString& folder);
};

}  // namespace zarn
