/*
 * Declares the VoiceRepository implementation that sits on a UniversalVoiceDataSource it owns, a
 * shared microphone permission, and storage and logging services it only refers to. Calls go from
 * here to one of these collaborators, and what they throw is turned into failures through fail().
 */
#pragma once

#include "features/settings/data/universal_voice_data_source.h"
#include "features/settings/data/voice_repository.h"

#include <memory>

namespace zarn {

class LoggerService;
class MicrophonePermission;
class StorageService;

class VoiceRepositoryImpl : public VoiceRepository {
public:
    // The storage key for both reading and writing. Under another key, settings saved earlier
    // would no longer be found and getSettings() would answer with the defaults.
    static constexpr const char* kSettingsKey = "voice_settings";

    VoiceRepositoryImpl(std::unique_ptr<UniversalVoiceDataSource> dataSource, std::shared_ptr<MicrophonePermission> permission,
                        StorageService& storage, LoggerService& logger);
    ~VoiceRepositoryImpl() override;

    QCoro::Task<Result<VoiceSettingsEntity>> getSettings() override;
    QCoro::Task<VoidResult> saveSettings(VoiceSettingsEntity settings) override;
    QCoro::Task<Result<bool>> checkMicrophonePermission() override;
    QCoro::Task<Result<bool>> requestMicrophonePermission() override;
    QCoro::Task<VoidResult> initializeSpeech() override;
    QCoro::Task<VoidResult> initializeTTS() override;
    QCoro::Task<VoidResult> startListening(QString localeId, std::function<void(const QString&)> onResult) override;
    QCoro::Task<VoidResult> stopListening() override;
    QCoro::Task<VoidResult> speak(QString text) override;
    QCoro::Task<VoidResult> stopSpeaking() override;
    bool isSpeaking() override;

    // The reference is valid only while this repository lives, and the pointer given to the
    // constructor must not be null. It gives access to state the interface lacks, such as
    // isListening().
    UniversalVoiceDataSource& dataSource() const { return *m_dataSource; }

private:
    // Needs a non-null exception, because the message is read by rethrowing it.
    Failure fail(const QString& logText, std::exception_ptr error);

    std::unique_ptr<UniversalVoiceDataSource> m_dataSource;
    std::shared_ptr<MicrophonePermission> m_permission;
    // Storage and logger are held by reference and must outlive the repository.
    StorageService& m_storage;
    LoggerService& m_logger;
};

}  // namespace zarn
