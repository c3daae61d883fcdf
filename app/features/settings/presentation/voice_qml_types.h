#pragma once

// The voice holder as the module Zarn.Settings shows it: the singleton VoiceProvider hands out the
// object a test installed in QmlInstance<VoiceNotifier>, else the process-wide one, built (and
// initialised) at the first read, which is the first visit of the voice settings page.

#include "core/qml/qml_instance.h"
#include "voice_notifier.h"

#include <QQmlEngine>

namespace zarn::qml {

struct VoiceProviderSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::VoiceNotifier)
    QML_NAMED_ELEMENT(VoiceProvider)
    QML_SINGLETON
public:
    static VoiceNotifier* create(QQmlEngine* qml, QJSEngine* js)
    {
        return QmlInstance<VoiceNotifier>::create(qml, js);
    }
};

}  // namespace zarn::qml
