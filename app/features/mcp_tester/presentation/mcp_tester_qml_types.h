#pragma once

// The tester's process-wide state holder as the module Zarn.McpTester shows it.

#include "core/qml/qml_instance.h"
#include "mcp_tester_notifier.h"

#include <QQmlEngine>

namespace zarn::qml {

struct McpTesterProviderSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::McpTesterNotifier)
    QML_NAMED_ELEMENT(McpTesterProvider)
    QML_SINGLETON
public:
    static McpTesterNotifier* create(QQmlEngine* qml, QJSEngine* js)
    {
        return QmlInstance<McpTesterNotifier>::create(qml, js);
    }
};

}  // namespace zarn::qml
