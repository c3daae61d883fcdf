#pragma once

#include <QObject>

namespace zarn {

// Word that the backend's projects changed through this application (one was created or edited),
// so that every project list still open reloads instead of showing what it loaded before: a list
// stays below the pages opened from it and is not built again when they close. One per process, in
// the service registry: the lists and forms that use it are made by QML, so nothing can hand it to them.
class ProjectListChanges : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void announce() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
};

}  // namespace zarn
