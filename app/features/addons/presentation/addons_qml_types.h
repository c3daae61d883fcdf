#pragma once

// The add-ons' process-wide state holder as the module Zarn.Addons shows it.

#include "addons_notifier.h"
#include "core/qml/qml_instance.h"

#include <QQmlEngine>

namespace zarn::qml {

// The list reaches QML as a property type only.
struct AddonListModelForeign {
    Q_GADGET
    QML_FOREIGN(zarn::AddonListModel)
    QML_ANONYMOUS
};

struct AddonsProviderSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::AddonsNotifier)
    QML_NAMED_ELEMENT(AddonsProvider)
    QML_SINGLETON
public:
    static AddonsNotifier* create(QQmlEngine* qml, QJSEngine* js) { return QmlInstance<AddonsNotifier>::create(qml, js); }
};

}  // namespace zarn::qml
