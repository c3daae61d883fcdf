#pragma once

// The employee list as the module Zarn.Team shows it.

#include "core/qml/qml_instance.h"
#include "employees_notifier.h"

#include <QQmlEngine>

namespace zarn::qml {

// The application's list unless a test installed its own; the first read starts the one load.
struct EmployeesProviderSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::EmployeesNotifier)
    QML_NAMED_ELEMENT(EmployeesProvider)
    QML_SINGLETON
public:
    static EmployeesNotifier* create(QQmlEngine* qml, QJSEngine* js)
    {
        return QmlInstance<EmployeesNotifier>::create(qml, js);
    }
};

}  // namespace zarn::qml
