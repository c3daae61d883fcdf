#pragma once

// The settings pages' process-wide state holders as the module Zarn.Settings shows them.

#include "api_key_notifier.h"
#include "core/qml/qml_instance.h"

#include <QQmlEngine>

namespace zarn::qml {

struct ApiKeyProviderSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::ApiKeyNotifier)
    QML_NAMED_ELEMENT(ApiKeyProvider)
    QML_SINGLETON
public:
    static ApiKeyNotifier* create(QQmlEngine* qml, QJSEngine* js)
    {
        return QmlInstance<ApiKeyNotifier>::create(qml, js);
    }
};

}  // namespace zarn::qml
