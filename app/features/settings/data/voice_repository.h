#pragma once

#include "core/errors/result.h"
#include "features/settings/domain/voice_settings_entity.h"

#include <QCoroTask>
#include <functional>

namespace zarn {

// The voice feature's outcomes as failure-or-value results; nothing here throws.
class VoiceRepository {
public:
    virtual ~VoiceRepository() = default;

    // Never a failure: the defaults when nothing (or nothing readable) is stored.
    virtual QCoro::Task<Result<VoiceSettingsEntity>> getSettings() = 0;
    virtual QCoro::Task<VoidResult> saveSettings(VoiceSettingsEntity settings) = 0;
    virtual QCoro::Task<Result<bool>> checkMicrophonePermission() = 0;
    virtual QCoro::Task<Result<bool>> requestMicrophonePermission() = 0;
    virtual QCoro::Task<VoidResult> initializeSpeech() = 0;
    virtual QCoro::Task<VoidResult> initializeTTS() = 0;
    virtual QCoro::Task<VoidResult> startListening(QString localeId, std::function<void(const QString&)> onResult) = 0;
    virtual QCoro::Task<VoidResult> stopListening() = 0;
    // Speaks with the stored settings; completes when the speech has ended.
    virtual QCoro::Task<VoidResult> speak(QString text) = 0;
    virtual QCoro::Task<VoidResult> stopSpeaking() = 0;
    virtual bool isSpeaking() = 0;
};

}  // namespace zarn
