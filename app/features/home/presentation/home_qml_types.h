#pragma once

// The machine facts, the network state and the signed-in state as the module Zarn.Home shows them.

#include "connection_notifier.h"
#include "core/qml/qml_instance.h"
#include "core/state/auth_state_notifier.h"
#include "dashboard_logic.h"
#include "machine_facts_notifiers.h"

#include <QQmlEngine>

namespace zarn::qml {

struct SystemInfoProviderSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::SystemInfoNotifier)
    QML_NAMED_ELEMENT(SystemInfoProvider)
    QML_SINGLETON
public:
    static SystemInfoNotifier* create(QQmlEngine* qml, QJSEngine* js)
    {
        return QmlInstance<SystemInfoNotifier>::create(qml, js);
    }
};

struct SystemResourcesProviderSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::SystemResourcesNotifier)
    QML_NAMED_ELEMENT(SystemResourcesProvider)
    QML_SINGLETON
public:
    static SystemResourcesNotifier* create(QQmlEngine* qml, QJSEngine* js)
    {
        return QmlInstance<SystemResourcesNotifier>::create(qml, js);
    }
};

struct ConnectionProviderSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::ConnectionNotifier)
    QML_NAMED_ELEMENT(ConnectionProvider)
    QML_SINGLETON
public:
    static ConnectionNotifier* create(QQmlEngine* qml, QJSEngine* js)
    {
        return QmlInstance<ConnectionNotifier>::create(qml, js);
    }
};

// Whether a backend key is stored; read once per process.
struct AuthStateProviderSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::AuthStateNotifier)
    QML_NAMED_ELEMENT(AuthStateProvider)
    QML_SINGLETON
public:
    static AuthStateNotifier* create(QQmlEngine* qml, QJSEngine* js)
    {
        return QmlInstance<AuthStateNotifier>::create(qml, js);
    }
};

// The dashboard's small text rules for QML.
class HomeFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QString projectTypeBadge(const QString& typeName) { return zarn::projectTypeBadge(typeName); }
};

}  // namespace zarn::qml
