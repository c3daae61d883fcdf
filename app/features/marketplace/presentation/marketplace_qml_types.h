#pragma once

// The marketplace's process-wide state as the module Zarn.Marketplace shows it.

#include "core/qml/qml_instance.h"
#include "marketplace_state.h"

#include <QQmlEngine>

namespace zarn::qml {

struct MarketplaceProviderSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::MarketplaceState)
    QML_NAMED_ELEMENT(MarketplaceProvider)
    QML_SINGLETON
public:
    static MarketplaceState* create(QQmlEngine* qml, QJSEngine* js) { return QmlInstance<MarketplaceState>::create(qml, js); }
};

// The models reach QML as property types only.
struct IdListModelForeign {
    Q_GADGET
    QML_FOREIGN(zarn::IdListModel)
    QML_ANONYMOUS
};
struct MarketplacePackageModelForeign {
    Q_GADGET
    QML_FOREIGN(zarn::MarketplacePackageModel)
    QML_ANONYMOUS
};
struct InstalledServerModelForeign {
    Q_GADGET
    QML_FOREIGN(zarn::InstalledServerModel)
    QML_ANONYMOUS
};

}  // namespace zarn::qml
