#pragma once

// The onboarding's process-wide state holder as the module Zarn.Onboarding shows it.

#include "core/qml/qml_instance.h"
#include "onboarding_notifier.h"

#include <QQmlEngine>

namespace zarn::qml {

struct OnboardingProviderSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::OnboardingNotifier)
    QML_NAMED_ELEMENT(OnboardingProvider)
    QML_SINGLETON
public:
    static OnboardingNotifier* create(QQmlEngine* qml, QJSEngine* js)
    {
        return QmlInstance<OnboardingNotifier>::create(qml, js);
    }
};

}  // namespace zarn::qml
