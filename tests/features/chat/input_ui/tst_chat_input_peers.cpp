// Qt Quick tests of the chat input with real peers: dictation through the real voice-input holder
// over a fake recorder and a scripted transcriber, and the resource picker over a connection service
// that talks to the npm reference MCP server.
#include "core/logging/logger_service.h"
#include "composition/ui_providers.h"
#include "core/router/app_router.h"
#include "core/services/environment_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/state/language_notifier.h"
#include "fake_audio_recorder.h"
#include "fake_secret_store.h"
#include "features/chat/presentation/voice_input_notifier.h"
#include "features/chat/presentation/widgets/mcp_resource_picker_model.h"
#include "mcp_test_support.h"
#include "peer_fixtures.h"
#include "platform/system_appearance.h"
#include "temp_preferences.h"

#include <QDir>
#include <QDirIterator>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQuickTest>

// Prepares the C++ side that the QML test cases run against and exposes it to each engine the
// Quick Test runner creates. The first engine triggers the whole set-up: services, language and UI
// providers, a scripted dictation holder, a connected MCP service and a second one without
// connections. Later engines reuse those objects and just get them exposed again. State therefore
// carries over between QML test files, and the cases steer dictation through the one shared
// fixture. Cleanup detaches the picker from the service before disconnecting it.
class Setup : public QObject {
    Q_OBJECT
public:
    // The constructor runs before the runner creates an engine, which is early enough for the
    // Controls style to take effect.
    Setup() { QQuickStyle::setStyle(QStringLiteral("Material")); }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        using namespace zarn;
        // The runner calls this slot once per QML test file, each with a new engine. m_providers
        // doubles as the "already set up" flag; without it a second file would initialise the
        // services again and replace objects still in use.
        if (!m_providers) {
            serviceLocator().get<LoggerService>().setConsoleEnabled(false);
            m_prefs = std::make_unique<test::TempPreferencesFolder>();
            serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("MCP_SERVER_TIMEOUT=15000\n"));
            QCoro::waitFor(serviceLocator().get<StorageService>().init());
            serviceLocator().get<SecureStorageService>().init(std::make_unique<test::FakeSecretStore>());
            QCoro::waitFor(serviceLocator().get<SettingsService>().init());
            m_language = new LanguageNotifier(serviceLocator().get<SettingsService>(), this);
            m_providers = new UiProviders(m_language, std::make_unique<FixedSystemAppearance>(false), this);
            m_providers->setRouter(new AppRouter({}, this));

            m_dictation = new DictationFixture(this);
            // The transcriber reads the fixture on each call, so a test can change the outcome
            // between recordings. The call is counted first, even if it fails. An empty recording
            // wins over a scripted failure, and a scripted failure wins over the transcript.
            auto transcriber = [fixture = m_dictation](QByteArray wav) -> QCoro::Task<Result<QString>> {
                ++fixture->transcriptions;
                if (wav.isEmpty())
                    co_return Result<QString>(UnknownFailure(QStringLiteral("no audio")));
                if (!fixture->transcriptionFailure.isEmpty())
                    co_return Result<QString>(AIFailure(fixture->transcriptionFailure));
                co_return Result<QString>(fixture->transcript);
            };
            // The fake recorder gets a pointer to the script inside the same fixture, so recording
            // and transcription are steered from one place. The fixture must outlive this holder.
            m_voice = new VoiceInputNotifier(std::make_unique<test::FakeAudioRecorder>(&m_dictation->script),
                                             transcriber, m_dictation->folder.path(), this);
            m_providers->setVoiceInput(m_voice);
            QmlInstance<DictationFixture>::install(m_dictation);

            m_mcp = std::make_unique<MultiMcpService>(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(),
                                                      serviceLocator().get<SettingsService>(), serviceLocator().get<EnvironmentService>());
            const QString document =
                QStringLiteral("{\"servers\": {\"everything\": {\"transport\": \"stdio\", \"command\": \"node\", \"args\": [\"%1\", \"stdio\"]}}}")
                    .arg(test::everythingServerScript());
            QCoro::waitFor(m_mcp->loadConfiguration(document));
            QCoro::waitFor(m_mcp->connectToServer(QStringLiteral("everything")));
            // The picker model receives a plain pointer; m_mcp keeps ownership.
            McpResourcePickerModel::setDefaultService(m_mcp.get());
            // A service with nothing connected, for the empty sheet.
            m_emptyMcp = std::make_unique<MultiMcpService>(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(),
                                                           serviceLocator().get<SettingsService>(), serviceLocator().get<EnvironmentService>());
            QmlInstance<MultiMcpService>::install(m_emptyMcp.get());
        }
        // This stands outside the guard because every new engine needs the objects exposed to it,
        // not just the first.
        m_providers->expose(engine);
    }

    void cleanupTestCase()
    {
        // The pointer is cleared first, so a picker created from here on cannot pick up a service
        // that is being disconnected. m_mcp is null if no engine was ever made available.
        zarn::McpResourcePickerModel::setDefaultService(nullptr);
        if (m_mcp)
            QCoro::waitFor(m_mcp->disconnectAll());
    }

private:
    // Declared before both services, so it is destroyed after them and the preferences folder
    // outlasts their destructors.
    std::unique_ptr<zarn::test::TempPreferencesFolder> m_prefs;
    // The raw pointers here refer to children of this object, which Qt's parent ownership deletes;
    // they must not be deleted by hand.
    zarn::LanguageNotifier* m_language = nullptr;
    zarn::UiProviders* m_providers = nullptr;
    DictationFixture* m_dictation = nullptr;
    zarn::VoiceInputNotifier* m_voice = nullptr;
    std::unique_ptr<zarn::MultiMcpService> m_mcp;
    std::unique_ptr<zarn::MultiMcpService> m_emptyMcp;
};

QUICK_TEST_MAIN_WITH_SETUP(chat_input_peers, Setup)
#include "tst_chat_input_peers.moc"
