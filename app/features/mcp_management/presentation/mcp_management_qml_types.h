#pragma once

// The MCP servers screen's process-wide state holder as the module Zarn.McpManagement shows it.

#include "core/qml/qml_instance.h"
#include "multi_mcp_notifier.h"

#include <QQmlEngine>

namespace zarn::qml {

struct McpServersProviderSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::MultiMcpNotifier)
    QML_NAMED_ELEMENT(McpServersProvider)
    QML_SINGLETON
public:
    static MultiMcpNotifier* create(QQmlEngine* qml, QJSEngine* js) { return QmlInstance<MultiMcpNotifier>::create(qml, js); }
};

// The models reach QML as property types only.
struct ServerListModelForeign {
    Q_GADGET
    QML_FOREIGN(zarn::ServerListModel)
    QML_ANONYMOUS
};
struct CatalogueModelForeign {
    Q_GADGET
    QML_FOREIGN(zarn::CatalogueModel)
    QML_ANONYMOUS
};

}  // namespace zarn::qml
