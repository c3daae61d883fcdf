#pragma once

// The chat's process-wide state holders as the module Zarn.Chat shows them: singletons named as the
// UI calls them, each handing out the object installed in QmlInstance<T> (the composition root's, or
// a test's).

#include "chat_notifier.h"
#include "core/qml/qml_instance.h"
#include "gemini_tts_read_out.h"
#include "send_key_mode_notifier.h"
#include "voice_input_notifier.h"

#include <QQmlEngine>

namespace zarn::qml {

struct ChatProviderSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::ChatNotifier)
    QML_NAMED_ELEMENT(ChatProvider)
    QML_SINGLETON
public:
    static ChatNotifier* create(QQmlEngine* qml, QJSEngine* js) { return QmlInstance<ChatNotifier>::create(qml, js); }
};

// The speech engine's read-out holder, which the bubbles and switches observe. Views that are handed
// a ReadOutHolder of their own (tests, galleries) do not read it.
struct GeminiTtsProviderSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::GeminiTtsReadOut)
    QML_NAMED_ELEMENT(GeminiTtsProvider)
    QML_SINGLETON
public:
    static GeminiTtsReadOut* create(QQmlEngine* qml, QJSEngine* js)
    {
        return QmlInstance<GeminiTtsReadOut>::create(qml, js);
    }
};

struct SendKeyModeProviderSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::SendKeyModeNotifier)
    QML_NAMED_ELEMENT(SendKeyModeProvider)
    QML_SINGLETON
public:
    static SendKeyModeNotifier* create(QQmlEngine* qml, QJSEngine* js)
    {
        return QmlInstance<SendKeyModeNotifier>::create(qml, js);
    }
};

struct VoiceInputProviderSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::VoiceInputNotifier)
    QML_NAMED_ELEMENT(VoiceInputProvider)
    QML_SINGLETON
public:
    static VoiceInputNotifier* create(QQmlEngine* qml, QJSEngine* js)
    {
        return QmlInstance<VoiceInputNotifier>::create(qml, js);
    }
};

}  // namespace zarn::qml
