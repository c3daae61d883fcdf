#pragma once

// Pages for a navigator, as the router describes them, for the Qt Quick tests that hand a
// navigator or the shell pages of their own (module Zarn.TestFakes).

#include "core/router/app_router.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zarn::testing {

class NavigatorPages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // A route's page of QML type `type` under `key` (its route).
    Q_INVOKABLE static zarn::NavigatorPage page(const QString& key, const QString& type, const QString& argument = {});
    // The shell at `route` over one page of type `type`, keyed as the router keys the first shell.
    Q_INVOKABLE static zarn::NavigatorPage shell(const QString& route, const QString& type);
};

}  // namespace zarn::testing
