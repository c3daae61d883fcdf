// The system prompt, summary and voice settings pages in the application's root view under a real X
// server (Xvfb, xcb), used as a person would, in English and Arabic, failures included. Shots land in
// build/screenshots/settings-*.png.
#include "features/projects/presentation/state/project_list_changes.h"
#include "screen_driver.h"
#include "await_task.h"
#include "composition/ui_providers.h"
#include "core/logging/logger_service.h"
#include "core/qml/qml_instance.h"
#include "core/router/app_router.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/state/language_notifier.h"
#include "fake_audio_player.h"
#include "fake_process_runner.h"
#include "fake_secret_store.h"
#include "features/chat/data/datasources/gemini_tts_data_source.h"
#include "features/chat/data/repositories/chat_repository_impl.h"
#include "features/chat/presentation/gemini_tts_notifier.h"
#include "features/chat/presentation/gemini_tts_read_out.h"
#include "features/chat/presentation/summary_settings_notifier.h"
#include "features/settings/data/universal_voice_data_source.h"
#include "features/settings/data/voice_repository_impl.h"
#include "features/settings/presentation/system_prompt_notifier.h"
#include "features/settings/presentation/voice_notifier.h"
#include "platform/platform_tts_service.h"
#include "platform/speech_recognizer.h"
#include "platform/system_appearance.h"
#include "temp_preferences.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

// Puts the settings pages through their states inside the real application root: a route is
// opened, the page is worked by pointer and keyboard, and the outcome is checked on screen and in
// the notifier or settings service behind it. initTestCase builds one set of services, one engine
// and one window for the whole run, and the slots share them in declaration order, so what a slot
// stores is still there for the next. Fakes stand at the edges (secret store, speech process,
// audio player), which lets a test script a failure and read back what was sent.
class TestSettingsPageScreens : public QObject {
    Q_OBJECT

    TempPreferencesFolder m_folder;
    // Held here and by the fake store at once: the store is moved into SecureStorageService, and
    // this handle keeps its contents within reach of the test.
    std::shared_ptr<FakeSecretStore::Contents> m_keys = std::make_shared<FakeSecretStore::Contents>();
    // Shared with the process runners the factory makes, so a test can queue a result before a
    // click and inspect the recorded call after it.
    std::shared_ptr<FakeProcessScript> m_speechScript = std::make_shared<FakeProcessScript>();
    // UniversalVoiceDataSource is given *m_speech and does not own it, so the service is kept here
    // and has to stay alive for as long as the voice holder is used.
    std::unique_ptr<PlatformTTSService> m_speech;
    VoiceNotifier* m_voice = nullptr;
    GeminiTtsNotifier* m_tts = nullptr;
    SummarySettingsNotifier* m_summary = nullptr;
    LanguageNotifier* m_language = nullptr;
    UiProviders* m_providers = nullptr;
    AppRouter* m_router = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    // The root object of m_engine, not a separate allocation: it goes when cleanupTestCase deletes
    // the engine.
    QQuickWindow* m_window = nullptr;
    ScreenDriver m_screen;

    // Takes the router to a location and waits until the named screen can be found. A check that
    // fails in here returns from this helper alone, so callers follow it with a wait of their own
    // for the part of the page they need.
    void open(const QString& location, const QString& screen)
    {
        // Passing through "/" makes the next go() a real change of location even when the wanted
        // page is already open. systemPromptPage depends on this when it opens its own page a
        // second time to meet the missing asset.
        m_router->go(QStringLiteral("/"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/"));
        m_router->go(location);
        QTRY_VERIFY(m_screen.find(screen));
    }

private Q_SLOTS:
    // Runs once before the test slots, and Qt Test skips them if a check here fails. The order
    // matters: services are ready before the holders that take them, and the holders are installed
    // or exposed before the root QML loads and looks for them.
    void initTestCase()
    {
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        // Qt Quick Controls picks its style when QML that uses the controls is first loaded, so
        // this has to come before the engine loads anything.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        awaitTask(serviceLocator().get<StorageService>().init());
        awaitTask(serviceLocator().get<SettingsService>().init());
        // Both keys are in the contents before the store is handed over and before the first
        // navigation, so the pages open as for a user who is already set up.
        m_keys->values.insert(QStringLiteral("zarn_api_key"), QStringLiteral("z-key-0123456789abcd"));
        m_keys->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("g-key-0123456789abcd"));
        serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_keys));
        // A projects list on the pages shown listens for changes of the projects.
        serviceLocator().registerLazy<ProjectListChanges>([] { return std::make_unique<ProjectListChanges>(); });

        // The voice holder speaks through recorded Windows speech; no recognizer.
        m_speech = std::make_unique<PlatformTTSService>(TTSPlatform::windows, FakeProcessRunner::factory(m_speechScript),
                                                        serviceLocator().get<LoggerService>());
        // The voice chain is built from the inside out: the data source is moved into the
        // repository and the repository into the notifier. The recognizer passed here is the
        // unavailable one, which is what voicePage later sees as the "not available on this
        // platform" error.
        auto dataSource = std::make_unique<UniversalVoiceDataSource>(std::make_shared<UnavailableSpeechRecognizer>(),
                                                                     *m_speech, serviceLocator().get<LoggerService>());
        auto repository = std::make_shared<VoiceRepositoryImpl>(std::move(dataSource),
                                                                std::make_shared<DesktopMicrophonePermission>(),
                                                                serviceLocator().get<StorageService>(), serviceLocator().get<LoggerService>());
        m_voice = new VoiceNotifier(std::move(repository), serviceLocator().get<LoggerService>(), this);
        // Makes m_voice the instance the QML works with, so a change made on m_voice directly
        // shows up on the page, as voicePage expects of the speech rate.
        QmlInstance<VoiceNotifier>::install(m_voice);

        m_language = new LanguageNotifier(serviceLocator().get<SettingsService>(), this);
        // The appearance answers with a set value in place of the desktop's own preference, so the
        // shots do not depend on the machine they are taken on.
        m_providers = new UiProviders(m_language, std::make_unique<FixedSystemAppearance>(false), this);
        // m_summary does not exist yet, so the holder starts with a source that answers default
        // summary settings. setSummarySettingsSource() below puts the real notifier in its place
        // before any page is loaded.
        m_tts = new GeminiTtsNotifier(GeminiTtsDataSource::fromServices(), std::make_unique<FakeAudioPlayer>(),
                                      []() -> QCoro::Task<SummarySettingsEntity> { co_return SummarySettingsEntity{}; },
                                      serviceLocator().get<LoggerService>(), this);
        m_providers->setReadOut(new GeminiTtsReadOut(*m_tts, this));
        m_summary = new SummarySettingsNotifier(serviceLocator().get<StorageService>(), serviceLocator().get<LoggerService>(), this);
        m_tts->setSummarySettingsSource(m_summary);
        m_providers->setSummarySettings(m_summary);
        m_engine = new QQmlApplicationEngine(this);
        m_router = createAppRouter(m_engine);
        // The router needs the engine to be created, and the providers need the router, so it is
        // handed over between those two steps and before expose() and load().
        m_providers->setRouter(m_router);
        m_providers->expose(m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/Zarn/qml/ZarnApp.qml")));
        // A QML file that fails to load leaves rootObjects() empty instead of throwing, so this is
        // the check that reports a broken root view.
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The prefix goes in front of the names given to shoot(): "voice-en" ends as
        // settings-voice-en.png. The scroll area is matched by the ending of its name, which fits
        // both summaryBody and voiceBody.
        m_screen.attach(m_window, QStringLiteral("settings-"), 400, ScrollArea::nameEndsWith(QStringLiteral("Body")));
        m_window->resize(1280, 1000);
    }

    // The engine goes first, by hand. Left to the QObject parent, the children would be deleted in
    // the order they were created, and the language, voice and provider objects would disappear
    // while the QML still had bindings to them.
    void cleanupTestCase() { delete m_engine; }

    // Walks the prompt through default, refused, saved, reset and failed loading. It expects no
    // custom prompt at the start and leaves none at the end, with the asset override cleared, so
    // arabic() can open the same page normally.
    void systemPromptPage()
    {
        open(QStringLiteral("/settings/system-prompt"), QStringLiteral("systemPromptScreen"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("promptField")));
        // The default shown is the prompt the chat sends.
        QCOMPARE(m_screen.textOf(QStringLiteral("promptField")), ChatRepositoryImpl::defaultSystemPrompt());
        QCOMPARE(m_screen.textOf(QStringLiteral("currentKind")), QStringLiteral("Current: Default (VEXO)"));
        m_screen.shoot(QStringLiteral("system-prompt-en"));

        // A blank prompt is refused and editing goes on.
        m_screen.click(m_screen.find(QStringLiteral("edit")));
        // The save button marks edit mode in this test: it appears after "edit", is still there
        // after a refusal and is gone once the prompt has been saved.
        QTRY_VERIFY(m_screen.find(QStringLiteral("saveButton")));
        // Typing replaces what the field holds. If the three spaces were added to the default
        // prompt, the text would not be blank and the refusal below would not come.
        m_screen.type(m_screen.find(QStringLiteral("promptField")), QStringLiteral("   "));
        m_screen.click(m_screen.find(QStringLiteral("saveButton")));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("notice")), QStringLiteral("Prompt cannot be empty"));
        QVERIFY(m_screen.find(QStringLiteral("saveButton")));
        m_screen.shoot(QStringLiteral("system-prompt-empty"));

        // A padded two-word prompt is stored trimmed.
        m_screen.type(m_screen.find(QStringLiteral("promptField")), QStringLiteral("  be brief  "));
        m_screen.click(m_screen.find(QStringLiteral("saveButton")));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("notice")), QStringLiteral("System prompt saved successfully"));
        // "  be brief  " is 12 characters as typed. Without the two spaces at either end, 8
        // characters and 2 words are left, so the size line shows that the page now works with the
        // trimmed text.
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("promptSize")), QStringLiteral("8 characters, ~2 words"));
        QCOMPARE(m_screen.textOf(QStringLiteral("currentKind")), QStringLiteral("Current: Custom"));
        // The screen could show the trimmed text without storing it, so the settings service is
        // asked for both the prompt and the flag that puts it in use.
        QCOMPARE(serviceLocator().get<SettingsService>().customSystemPrompt(), QStringLiteral("be brief"));
        QVERIFY(serviceLocator().get<SettingsService>().useCustomSystemPrompt());
        QVERIFY(!m_screen.find(QStringLiteral("saveButton")));
        m_screen.shoot(QStringLiteral("system-prompt-saved"));

        // Reset, confirmed in its dialog.
        m_screen.click(m_screen.find(QStringLiteral("resetPrompt")));
        // The dialog takes time to appear, so the lookup is polled before the shot and the click.
        QTRY_VERIFY(findOverlay(QStringLiteral("confirmAction")));
        m_screen.shoot(QStringLiteral("system-prompt-reset-dialog"));
        clickOverlay(QStringLiteral("confirmAction"));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("notice")), QStringLiteral("Reset to default prompt"));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("currentKind")), QStringLiteral("Current: Default (VEXO)"));
        QVERIFY(!serviceLocator().get<SettingsService>().useCustomSystemPrompt());

        // A missing default asset: the error view, then Retry.
        SystemPromptNotifier::setDefaultAssetOverride(QDir(qEnvironmentVariable("ZARN_BIN_DIR")).filePath(QStringLiteral("no-such-prompt.md")));
        open(QStringLiteral("/settings/system-prompt"), QStringLiteral("systemPromptScreen"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("errorView")));
        QVERIFY(m_screen.textOf(QStringLiteral("errorText")).startsWith(QStringLiteral("Error: ")));
        m_screen.shoot(QStringLiteral("system-prompt-error"));
        // Cleared before Retry, so the same error view can recover in place. Left set, it would
        // also send the later Arabic shot to the error view.
        SystemPromptNotifier::setDefaultAssetOverride({});
        m_screen.click(m_screen.find(QStringLiteral("retry")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("promptField")));
    }

    // Starts from default summary settings with no custom dialect, and leaves one dialect and the
    // technical style behind for the slots after it.
    void summaryPage()
    {
        open(QStringLiteral("/settings/summary"), QStringLiteral("summarySettingsScreen"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("summaryBody")));
        QVERIFY(m_screen.find(QStringLiteral("noCustomDialects")));
        m_screen.shoot(QStringLiteral("summary-en"));

        // Off: everything but the master switch is inert.
        m_screen.click(m_screen.find(QStringLiteral("switch"), m_screen.find(QStringLiteral("showSummaries"))));
        QTRY_VERIFY(!m_summary->state().value()->showSummaries);
        m_screen.click(m_screen.find(QStringLiteral("switch"), m_screen.find(QStringLiteral("smartRead"))));
        m_screen.click(m_screen.find(QStringLiteral("style2")));
        m_screen.click(m_screen.find(QStringLiteral("addDialect")));
        // These three clicks should do nothing, so there is no change to poll for. The wait gives
        // a wrong reaction time to happen before the plain checks that follow.
        QTest::qWait(300);
        QVERIFY(m_summary->state().value()->smartReadIntegration);
        QCOMPARE(m_summary->state().value()->style, SummaryStyle::conversational);
        QVERIFY(!findOverlay(QStringLiteral("dialectNameField")));
        m_screen.shoot(QStringLiteral("summary-off"));
        // The master switch has to be on again first, since "addDialect" has just been shown to be
        // inert while it is off.
        m_screen.click(m_screen.find(QStringLiteral("switch"), m_screen.find(QStringLiteral("showSummaries"))));
        QTRY_VERIFY(m_summary->state().value()->showSummaries);

        // Adding a dialect: the dialog refuses empty fields first.
        m_screen.click(m_screen.find(QStringLiteral("addDialect")));
        QTRY_VERIFY(findOverlay(QStringLiteral("dialectNameField")));
        // Wide enough for its hints, not the width of its title.
        QVERIFY(findOverlay(QStringLiteral("dialectNameField"))->width() >= 400);
        clickOverlay(QStringLiteral("dialectConfirm"));
        // One confirm with empty fields has to report both the name and the prompt. The first
        // error is polled for, and the second is expected to be there at the same moment.
        QTRY_VERIFY(findOverlay(QStringLiteral("nameError")));
        QVERIFY(findOverlay(QStringLiteral("promptError")));
        m_screen.shoot(QStringLiteral("summary-dialect-refused"));
        m_screen.type(findOverlay(QStringLiteral("dialectNameField")), QStringLiteral("Casablanca"));
        m_screen.type(findOverlay(QStringLiteral("dialectContextField")), QStringLiteral("Local humour"));
        m_screen.type(findOverlay(QStringLiteral("dialectPromptField")), QStringLiteral("Answer in Darija"));
        clickOverlay(QStringLiteral("dialectConfirm"));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("notice")), QStringLiteral("Custom dialect added"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("customDialect0")));
        QTRY_VERIFY(!findOverlay(QStringLiteral("dialectNameField")));
        QCOMPARE(m_summary->state().value()->customDialects.size(), 1);
        // Adding a dialect does not select it: the choice stays on "english_us" although
        // "customDialect0" is now in the list.
        QCOMPARE(m_summary->state().value()->selectedDialectId, QStringLiteral("english_us"));
        // The same click that was ignored with summaries off now moves the style from
        // conversational to technical, which shows that the master switch was what blocked it.
        m_screen.click(m_screen.find(QStringLiteral("style2")));
        QTRY_COMPARE(m_summary->state().value()->style, SummaryStyle::technical);
        m_screen.shoot(QStringLiteral("summary-dialect-added"));
    }

    // Checks the default values, then changes language, rate and talk mode, then meets a failing
    // output and a missing input. Talk mode is still on when it ends, and the router is on a voice
    // mode route that the next open() leaves through "/".
    void voicePage()
    {
        open(QStringLiteral("/settings/voice"), QStringLiteral("voiceSettingsScreen"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("voiceBody")));
        // The three rows each have a part called "valueLabel", so each lookup is scoped to its
        // row. The rate is shown as a percentage of its value (0.1 reads "10%" further down),
        // while the pitch is shown as a multiplier.
        QCOMPARE(m_screen.textOf(QStringLiteral("valueLabel"), m_screen.find(QStringLiteral("rateRow"))), QStringLiteral("50%"));
        QCOMPARE(m_screen.textOf(QStringLiteral("valueLabel"), m_screen.find(QStringLiteral("pitchRow"))), QStringLiteral("1.0x"));
        QCOMPARE(m_screen.textOf(QStringLiteral("valueLabel"), m_screen.find(QStringLiteral("volumeRow"))), QStringLiteral("100%"));
        // The default output language "en-US" reads as English.
        QVERIFY(m_screen.find(QStringLiteral("ttsLanguage"))->property("subtitle").toString().endsWith(QStringLiteral("Current: English")));
        m_screen.shoot(QStringLiteral("voice-en"));

        // The language dialog: the stored "en-US" has its radio on; choosing French stores "fr_FR".
        m_screen.click(m_screen.find(QStringLiteral("ttsLanguage")));
        QTRY_VERIFY(findOverlay(QStringLiteral("language_fr_FR")));
        // The row's name is spelled "en_US" while the stored default is "en-US", so the radio is
        // on only if the two spellings are matched as one language.
        QVERIFY(m_screen.find(QStringLiteral("radio"), findOverlay(QStringLiteral("language_en_US")))->property("checked").toBool());
        m_screen.shoot(QStringLiteral("voice-language-dialog"));
        clickOverlay(QStringLiteral("language_fr_FR"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("ttsLanguage"))->property("subtitle").toString().endsWith(QStringLiteral("Current: Français")));
        QCOMPARE(m_voice->ttsLanguage(), QStringLiteral("fr_FR"));
        QTRY_VERIFY(!findOverlay(QStringLiteral("language_fr_FR")));
        // The page lies under the dialog, so the dialog gets time to finish closing before the
        // next steps work on the page.
        QTest::qWait(300);

        // The rate at its lowest.
        m_voice->changeSetting(QStringLiteral("ttsRate"), 0.1);
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("valueLabel"), m_screen.find(QStringLiteral("rateRow"))), QStringLiteral("10%"));

        // Talk mode on, then a reset that leaves it on.
        m_screen.click(m_screen.find(QStringLiteral("switch"), m_screen.find(QStringLiteral("talkMode"))));
        // Talk mode is held by the text-to-speech notifier and not by the voice notifier, which is
        // why the voice reset further down is expected to leave it alone.
        QTRY_VERIFY(m_tts->state().talkModeEnabled);
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("notice")), QStringLiteral("🎙️ Talk Mode enabled - Auto Smart Read ON"));
        m_screen.click(m_screen.find(QStringLiteral("resetVoice")));
        QTRY_VERIFY(findOverlay(QStringLiteral("confirmAction")));
        clickOverlay(QStringLiteral("confirmAction"));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("valueLabel"), m_screen.find(QStringLiteral("rateRow"))), QStringLiteral("50%"));
        // A plain check is enough: the rate already reads "50%" again, so the reset has been
        // applied by now.
        QVERIFY(m_tts->state().talkModeEnabled);

        // The output test: a failing speech process is said on screen.
        m_speechScript->add(1, "", "no voice");
        m_screen.click(m_screen.find(QStringLiteral("testOutput")));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("notice")), QStringLiteral("The text could not be spoken"));
        // The sentence is expected on the standard input of the speech process. The notice has
        // already appeared by this point, so the last recorded call is the one this test caused.
        QCOMPARE(m_speechScript->calls().back().standardInput, QByteArray(VoiceNotifier::kTestSentence));
        m_screen.shoot(QStringLiteral("voice-output-failed"));

        // The input test: no recognizer on this system.
        m_screen.click(m_screen.find(QStringLiteral("testInput")));
        QTRY_VERIFY(findOverlay(QStringLiteral("startListening")));
        clickOverlay(QStringLiteral("startListening"));
        // The expression is evaluated again on each poll, and the error item may not exist yet.
        // The null check turns that into an empty string, so polling goes on instead of following
        // a null pointer.
        QTRY_COMPARE(findOverlay(QStringLiteral("voiceError")) ? findOverlay(QStringLiteral("voiceError"))->property("text").toString()
                                                               : QString(),
                     QStringLiteral("Error: Speech recognition not available on this platform. Please use Gemini Live for voice features."));
        m_screen.shoot(QStringLiteral("voice-input-test"));
        clickOverlay(QStringLiteral("closeVoiceInput"));
        QTRY_VERIFY(!findOverlay(QStringLiteral("closeVoiceInput")));
        QTest::qWait(300);

        // A voice mode row ends on the not-found page.
        m_screen.click(m_screen.find(QStringLiteral("continuousMode")));
        // Checking the location is enough here: the row has to lead to this route.
        QTRY_COMPARE(m_router->location(), QStringLiteral("/voice/continuous"));
    }

    // Visits the same three pages again in Arabic, with whatever the earlier slots have stored.
    void arabic()
    {
        awaitTask(m_language->setLanguage(QStringLiteral("ar")));
        open(QStringLiteral("/settings/system-prompt"), QStringLiteral("systemPromptScreen"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("promptField")));
        m_screen.shoot(QStringLiteral("system-prompt-ar"));
        open(QStringLiteral("/settings/summary"), QStringLiteral("summarySettingsScreen"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("summaryBody")));
        // Waiting for the translated title makes sure the shot is not taken while the page still
        // shows the previous language.
        QTRY_COMPARE(m_screen.find(QStringLiteral("title"))->property("text").toString(), QStringLiteral("إعدادات ملخص الذكاء الاصطناعي"));
        m_screen.shoot(QStringLiteral("summary-ar"));
        open(QStringLiteral("/settings/voice"), QStringLiteral("voiceSettingsScreen"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("voiceBody")));
        QTRY_COMPARE(m_screen.find(QStringLiteral("title"))->property("text").toString(), QStringLiteral("إعدادات الصوت"));
        m_screen.shoot(QStringLiteral("voice-ar"));
        awaitTask(m_language->setLanguage(QStringLiteral("en")));
    }

private:
    // Returns null when nothing by that name is found, which the tests also use to tell that a
    // dialog has gone. Callers look the item up again each time instead of keeping the pointer,
    // since popup contents come and go.
    QQuickItem* findOverlay(const QString& name) const
    {
        // Popups live in the window's overlay, under its content item too.
        return m_screen.find(name);
    }
    // Clicks the centre of a popup part through the window, so the event takes the normal delivery
    // path. An item of 100 by 40 whose top left corner is at (500, 300) in the scene is clicked at
    // (550, 320).
    void clickOverlay(const QString& name)
    {
        QQuickItem* item = findOverlay(name);
        QVERIFY(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    }
};

// The application object is created before the test object, so the members above are constructed
// with it already in place.
QTEST_MAIN(TestSettingsPageScreens)
#include "test_settings_page_screens.moc"
