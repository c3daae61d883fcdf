// The voice feature: stored settings, the speech output behind the process seam (Windows speech
// through PowerShell, recorded by a fake runner), the holder's states and its serialised writes.
#include "core/services/service_locator.h"
#include "features/settings/presentation/voice_notifier.h"

#include "await_task.h"
#include "core/logging/logger_service.h"
#include "core/services/storage_service.h"
#include "fake_process_runner.h"
#include "features/settings/data/universal_voice_data_source.h"
#include "features/settings/data/voice_repository_impl.h"
#include "log_capture.h"
#include "platform/platform_tts_service.h"
#include "platform/speech_recognizer.h"

#include <QCoroSignal>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

namespace {

// A speech process that runs until it is killed (a long sentence being spoken).
class BlockingRunner : public QObject, public ProcessRunner {
    Q_OBJECT
public:
    // The counter is shared with the test because the runner can be destroyed when its speech
    // ends, before the test reads the number.
    explicit BlockingRunner(std::shared_ptr<int> kills) : kills(std::move(kills)) {}

    // Counts the start and keeps the request, then stays suspended until killAll() is called. It
    // ends only by throwing, as a killed process gives no result.
    QCoro::Task<ProcessResult> run(ProcessRequest request) override
    {
        ++started;
        lastRequest = request;
        co_await qCoro(this, &BlockingRunner::killed);
        throw ProcessFailure("killed");
    }
    void killAll() override
    {
        // Counted before the signal, because emitting it can resume run() and end the speech that
        // owns this runner.
        ++*kills;
        Q_EMIT killed();
    }
    int runningCount() const override { return 0; }

    int started = 0;
    std::shared_ptr<int> kills;
    ProcessRequest lastRequest;

Q_SIGNALS:
    void killed();
};

// A recogniser that accepts everything and hears nothing by itself. listen() keeps the result
// listener, and the test calls it to play the spoken words.
class RecognizerThatListens : public SpeechRecognizer {
public:
    // Reports success without using either listener, so no error or status ever comes from here.
    QCoro::Task<bool> initialize(ErrorListener, StatusListener) override { co_return true; }
    QCoro::Task<> listen(QString locale, ResultListener onResult) override
    {
        listenedIn = locale;
        results = std::move(onResult);
        co_return;
    }
    QCoro::Task<> stop() override
    {
        ++stops;
        co_return;
    }
    QString listenedIn;
    // Holds a listener only after listen() has run, so a test must start listening before it calls
    // this.
    ResultListener results;
    int stops = 0;
};

// The microphone permission as a plain flag. isGranted() only reads it, while request() counts the
// call and sets the flag to grantOnRequest, so a later isGranted() sees the new answer.
class FixedPermission : public MicrophonePermission {
public:
    explicit FixedPermission(bool granted) : granted(granted) {}
    QCoro::Task<bool> isGranted() override { co_return granted; }
    QCoro::Task<bool> request() override
    {
        ++requests;
        granted = grantOnRequest;
        co_return granted;
    }
    bool granted;
    // By default a refused permission turns into a granted one at the first request.
    bool grantOnRequest = true;
    int requests = 0;
};

}  // namespace

// Tests the voice feature from the stored settings up to the holder. voice() builds the chain of
// holder, repository, data source and speech service, and only its ends are fakes: the process
// runner, the recogniser and the permission. The static conversions for rates, labels and
// languages are tested without that chain.
class TestVoice : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<StorageService> m_storage;
    // Shared with the fake runners made from it. A test adds the outcome of a process before
    // speaking and reads the recorded calls afterwards.
    std::shared_ptr<FakeProcessScript> m_script;

    // The platform is an argument, so the Windows path is tested on any system and no real
    // PowerShell is started.
    std::unique_ptr<PlatformTTSService> windowsSpeech()
    {
        return std::make_unique<PlatformTTSService>(TTSPlatform::windows, FakeProcessRunner::factory(m_script),
                                                    serviceLocator().get<LoggerService>());
    }

    // Members are destroyed in reverse order, which matters here: the holder goes first and the
    // speech service last, because the data source inside the repository was given a reference to
    // it. Keep speech as the first member.
    struct Voice {
        std::unique_ptr<PlatformTTSService> speech;
        std::shared_ptr<FixedPermission> permission;
        std::shared_ptr<VoiceRepositoryImpl> repository;
        std::unique_ptr<VoiceNotifier> notifier;
    };

    // Wires the parts from the bottom up. The holder starts its set-up when it is created, so most
    // callers go on to waitInitialized(). Without the permission that wait would not succeed until
    // one is requested.
    Voice voice(std::unique_ptr<PlatformTTSService> speech, bool granted = true,
                std::shared_ptr<SpeechRecognizer> recognizer = std::make_shared<UnavailableSpeechRecognizer>())
    {
        Voice v;
        v.speech = std::move(speech);
        v.permission = std::make_shared<FixedPermission>(granted);
        // Takes the service from v.speech, since the parameter is empty after the move above. The
        // object itself stays where it is when v is returned, so the reference remains valid.
        auto dataSource = std::make_unique<UniversalVoiceDataSource>(std::move(recognizer), *v.speech, serviceLocator().get<LoggerService>());
        v.repository = std::make_shared<VoiceRepositoryImpl>(std::move(dataSource), v.permission, *m_storage, serviceLocator().get<LoggerService>());
        v.notifier = std::make_unique<VoiceNotifier>(v.repository, serviceLocator().get<LoggerService>());
        return v;
    }

    // The set-up goes on after construction, so this runs the event loop until it has ended.
    // Speaking before that is skipped.
    static void waitInitialized(VoiceNotifier& notifier) { QTRY_VERIFY(notifier.isInitialized()); }

private Q_SLOTS:
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }

    void init()
    {
        QFile::remove(m_dir.filePath("prefs.json"));
        m_storage = std::make_unique<StorageService>(m_dir.filePath("prefs.json"));
        awaitTask(m_storage->init());
        m_script = std::make_shared<FakeProcessScript>();
    }

    // Compares the exact text, so the key order and the form of the numbers count too: a whole
    // rate is written as 1.0. The two default languages differ in form, en_US for listening and
    // en-US for speaking.
    void settingsRoundTripInKeyOrder()
    {
        VoiceSettingsEntity s;
        s.sttLanguage = "fr_FR";
        s.ttsRate = 1.0;
        s.autoSpeak = true;
        QCOMPARE(s.toJsonText(), QStringLiteral("{\"sttLanguage\":\"fr_FR\",\"ttsLanguage\":\"en-US\",\"ttsRate\":1.0,"
                                                "\"ttsPitch\":1.0,\"ttsVolume\":1.0,\"autoSpeak\":true,\"autoListen\":false}"));
        QCOMPARE(VoiceSettingsEntity::fromJsonText(s.toJsonText()), s);
        // Missing and null keys take their defaults; integers count as reals.
        const auto partial = VoiceSettingsEntity::fromJsonText("{\"ttsRate\":2,\"ttsPitch\":null}");
        QCOMPARE(partial.ttsRate, 2.0);
        QCOMPARE(partial.ttsPitch, 1.0);
        QCOMPARE(partial.sttLanguage, QStringLiteral("en_US"));
    }

    // One value of the wrong type discards the whole record: the valid fr_FR is lost with the
    // unreadable rate. The read still counts as a success, and only the log tells of the problem.
    void unreadableStoredSettingsGiveTheDefaults()
    {
        awaitTask(m_storage->setString("voice_settings", "{\"ttsRate\":\"fast\",\"sttLanguage\":\"fr_FR\"}"));
        auto v = voice(windowsSpeech());
        LogCapture logs;
        const Result<VoiceSettingsEntity> read = awaitTask(v.repository->getSettings());
        QVERIFY(read.isSuccess());
        QCOMPARE(read.value(), VoiceSettingsEntity{});
        QVERIFY(logs.contains("Failed to get voice settings"));
    }

    // The rows fit (rate - 0.5) * 20, limited to -10 to 10. A rate of 0.1 gives -8, and 2.0 would
    // give 30 but stays at 10.
    void rateMapping_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("number");
        QTest::newRow("0.5") << 0.5 << 0;
        QTest::newRow("0.1") << 0.1 << -8;
        QTest::newRow("0.75") << 0.75 << 5;
        QTest::newRow("1.0") << 1.0 << 10;
        QTest::newRow("2.0 clamped") << 2.0 << 10;
        QTest::newRow("0.0 clamped") << 0.0 << -10;
    }
    void rateMapping()
    {
        QFETCH(double, rate);
        QFETCH(int, number);
        QCOMPARE(PlatformTTSService::windowsRate(rate), number);
    }

    // The text holds quotes, a variable and a command expression that PowerShell would evaluate
    // inside a script. It must reach the process as input data and leave the command line
    // unchanged.
    void windowsSpeechGetsTheTextOnStandardInputOnly()
    {
        auto speech = windowsSpeech();
        QVERIFY(awaitTask(speech->initialize()));
        const QString text = QStringLiteral("It's \"quoted\" $env:USERNAME; $(Remove-Item x) — é");
        // Queues one run that ends with exit code 0 and no output.
        m_script->add(0, "");
        QVERIFY(awaitTask(speech->speak(text, "en-US", 0.1)));
        const auto calls = m_script->calls();
        // One call in all, so initialize() starts no process of its own.
        QCOMPARE(calls.size(), size_t(1));
        QCOMPARE(calls[0].program, QStringLiteral("powershell"));
        QCOMPARE(calls[0].arguments.mid(0, 4), (QStringList{"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command"}));
        QCOMPARE(calls[0].arguments.size(), 5);
        const QStringList lines = calls[0].arguments[4].split('\n');
        // Five script lines and the empty piece after the last line break.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[0], QStringLiteral("Add-Type -AssemblyName System.Speech;"));
        QCOMPARE(lines[1], QStringLiteral("$speak = New-Object System.Speech.Synthesis.SpeechSynthesizer;"));
        QCOMPARE(lines[2], QStringLiteral("$speak.Rate = -8;"));
        QVERIFY(lines[3].startsWith("[void]$speak.Speak("));
        // The script has to read its input as UTF-8, because the text is sent as UTF-8 bytes;
        // otherwise the dash and the accented letter would be garbled.
        QVERIFY(lines[3].contains("OpenStandardInput") && lines[3].contains("UTF8"));
        QCOMPARE(lines[4], QStringLiteral("$speak.Dispose();"));
        QCOMPARE(lines[5], QString());
        QCOMPARE(calls[0].standardInput, text.toUtf8());
        for (const QString& argument : calls[0].arguments)
            QVERIFY(!argument.contains("quoted") && !argument.contains("USERNAME"));
    }

    // The service is initialised first, so the refusal comes from the blank text and not from a
    // missing set-up.
    void blankTextIsNotSpoken()
    {
        auto speech = windowsSpeech();
        awaitTask(speech->initialize());
        QVERIFY(!awaitTask(speech->speak(" \n\t", "en-US", 0.5)));
        QVERIFY(m_script->calls().empty());
    }

    // Runs three outcomes through one holder: an error exit, a process that does not start, and a
    // good run that must clear the error left by the first two.
    void failingSpeechProcessBecomesTheHoldersError()
    {
        auto v = voice(windowsSpeech());
        waitInitialized(*v.notifier);
        m_script->add(1, "", "Speak : Exception calling \"Speak\"");
        LogCapture logs;
        awaitTask(v.notifier->speak("Hello"));
        QVERIFY(!v.notifier->isSpeaking());
        // The user gets a general sentence, while the exit code and the process's own message go
        // to the log.
        QCOMPARE(v.notifier->error(), QStringLiteral("The text could not be spoken"));
        QVERIFY(logs.contains("Windows TTS Error: Exit code 1, stderr: Speak : Exception calling \"Speak\""));
        // A start failure too.
        m_script->addStartFailure("powershell: not found");
        awaitTask(v.notifier->speak("Hello"));
        QCOMPARE(v.notifier->error(), QStringLiteral("The text could not be spoken"));
        // A good run: no error, and the speaking state ends by the status check.
        m_script->add(0, "");
        awaitTask(v.notifier->speak("Hello"));
        QVERIFY(!v.notifier->hasError());
        // Still true after speak() has been awaited: the state is taken back a little later, so
        // the next line waits for it.
        QVERIFY(v.notifier->isSpeaking());
        QTRY_VERIFY(!v.notifier->isSpeaking());
        // No rate was set, so the default of 0.5 applies, which maps to 0.
        QCOMPARE(m_script->calls().back().arguments[4].split('\n')[2], QStringLiteral("$speak.Rate = 0;"));
    }

    void stopKillsTheSpeechProcess()
    {
        // Filled by the factory when the service asks for a runner. The inner pointer is valid
        // only while that runner lives, so the test uses it before the stop and not after.
        auto runner = std::make_shared<BlockingRunner*>(nullptr);
        auto kills = std::make_shared<int>(0);
        auto speech = std::make_unique<PlatformTTSService>(
            TTSPlatform::windows,
            [runner, kills]() -> std::unique_ptr<ProcessRunner> {
                auto made = std::make_unique<BlockingRunner>(kills);
                *runner = made.get();
                // The service owns the runner from here; the test keeps only the plain pointer.
                return made;
            },
            serviceLocator().get<LoggerService>());
        auto v = voice(std::move(speech));
        waitInitialized(*v.notifier);
        bool ended = false;
        // Captures nothing and takes its pointers as parameters. The lambda object is gone after
        // this statement while the coroutine is still suspended, so captured values would dangle,
        // but parameters live in the coroutine's own frame.
        auto speaking = [](VoiceNotifier* n, bool* ended) -> QCoro::Task<> {
            co_await n->speak(QString::fromUtf8(VoiceNotifier::kTestSentence));
            *ended = true;
        }(v.notifier.get(), &ended);
        // Waits until the process has really started, or the stop below would find nothing to
        // kill.
        QTRY_VERIFY(*runner && (*runner)->started == 1);
        QVERIFY(v.notifier->isSpeaking());
        LogCapture logs;
        awaitTask(v.notifier->stopSpeaking());
        QVERIFY(!v.notifier->isSpeaking());
        // Becomes true only if speak() returns normally, so the exception thrown by the killed run
        // must have been caught on the way.
        QTRY_VERIFY(ended);
        // The runner went with its ended speech.
        QCOMPARE(*kills, 1);
        QVERIFY(logs.contains("Windows TTS: Stopping speech by killing process"));
        // The stopped speech is no failure of its own.
        QVERIFY(!v.notifier->hasError());
    }

    // A missing recogniser does not block the set-up: the holder becomes initialised and can
    // speak. Only an attempt to listen gives an error, and the holder words it differently from
    // the repository.
    void withoutRecognizerTheNotAvailableTexts()
    {
        LogCapture logs;
        auto v = voice(windowsSpeech());
        // The set-up error shows until the changes after it clear it.
        QTRY_VERIFY(logs.contains("Speech recognition plugin not available on this platform. Running in TTS-only mode."));
        waitInitialized(*v.notifier);
        QVERIFY(!v.notifier->hasError());
        QVERIFY(v.repository->dataSource().isSpeechOutputReady());
        awaitTask(v.notifier->startListening());
        QCOMPARE(v.notifier->error(),
                 QStringLiteral("Speech recognition not available on this platform. Please use Gemini Live for voice features."));
        QVERIFY(!v.notifier->isListening());
        const VoidResult init = awaitTask(v.repository->initializeSpeech());
        QCOMPARE(init.failure().message(), QStringLiteral("Speech recognition not available on Windows. Voice output only."));
    }

    void withoutPermissionNothingIsSetUp()
    {
        LogCapture logs;
        auto v = voice(windowsSpeech(), false);
        QTRY_VERIFY(logs.contains("Microphone permission not granted"));
        // Something that must not happen cannot be waited for, so the set-up gets a short time in
        // which it could wrongly finish.
        QTest::qWait(20);
        QVERIFY(!v.notifier->isInitialized());
        // Before the set-up has ended, speak() starts no process and leaves only a log line.
        awaitTask(v.notifier->speak("Hello"));
        QVERIFY(logs.contains("TTS not initialized, skipping speech"));
        QVERIFY(m_script->calls().empty());
        // Start asks for the permission and, granted, initialises without listening.
        awaitTask(v.notifier->startListening());
        // Exactly one request, made by startListening(); the set-up only looked at the current
        // state and did not ask.
        QCOMPARE(v.permission->requests, 1);
        QTRY_VERIFY(v.notifier->isInitialized());
        QVERIFY(!v.notifier->isListening());
    }

    void recognitionShowsTheWordsAndCloseClearsThem()
    {
        auto recognizer = std::make_shared<RecognizerThatListens>();
        auto v = voice(windowsSpeech(), true, recognizer);
        waitInitialized(*v.notifier);
        awaitTask(v.notifier->startListening());
        QVERIFY(v.notifier->isListening());
        // The listening language comes from the stored settings, here their default.
        QCOMPARE(recognizer->listenedIn, QStringLiteral("en_US"));
        recognizer->results("hello wor");
        // An empty result must not wipe the words already shown.
        recognizer->results("");
        QCOMPARE(v.notifier->currentText(), QStringLiteral("hello wor"));
        awaitTask(v.notifier->stopListening());
        v.notifier->clearCurrentText();
        QVERIFY(!v.notifier->isListening());
        QVERIFY(!v.notifier->hasCurrentText());
        // Clearing the text does not stop the recogniser a second time.
        QCOMPARE(recognizer->stops, 1);
    }

    void rapidChangesStoreTheLastValue()
    {
        auto v = voice(windowsSpeech());
        waitInitialized(*v.notifier);
        // A dragged slider: every step starts a write; none may undo another field's change.
        for (int step = 1; step <= 12; ++step)
            v.notifier->changeSetting("ttsRate", step / 10.0);
        // Other fields change while rate writes may still be waiting. All three values must be in
        // the store at the end, which fails if a write carries an older copy of the settings.
        v.notifier->changeSetting("autoSpeak", true);
        v.notifier->changeSetting("ttsPitch", 0.5);
        awaitTask(v.notifier->settled());
        QCOMPARE(v.notifier->ttsRate(), 1.2);
        QVERIFY(v.notifier->autoSpeak());
        // Parsed from the stored text, so the check covers what was written and not just what the
        // holder shows.
        const VoiceSettingsEntity stored = VoiceSettingsEntity::fromJsonText(*m_storage->getString("voice_settings"));
        QCOMPARE(stored.ttsRate, 1.2);
        QCOMPARE(stored.ttsPitch, 0.5);
        QVERIFY(stored.autoSpeak);
        // Reset: the defaults in one write.
        v.notifier->resetSettings();
        awaitTask(v.notifier->settled());
        QCOMPARE(VoiceSettingsEntity::fromJsonText(*m_storage->getString("voice_settings")), VoiceSettingsEntity{});
    }

    // The separator does not matter, and an unlisted region falls back to its language: fr_CA
    // shows as French. A language that is not offered, such as ko_KR, gives "Unknown".
    void languageMatching_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("exact") << "en_US" << "English";
        QTest::newRow("hyphen") << "en-US" << "English";
        QTest::newRow("region") << "fr_CA" << "Français";
        QTest::newRow("bare") << "ja" << "日本語";
        QTest::newRow("unknown") << "ko_KR" << "Unknown";
    }
    void languageMatching()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(VoiceNotifier::languageDisplayName(stored), shown);
    }

    // isSameLanguage() ignores the separator but compares the region; matchesLanguage() is content
    // with the same language. With the looser one, a stored fr_CA would mark the fr_FR choice as
    // selected.
    void radioFollowsTheStoredCodeOnly()
    {
        QVERIFY(VoiceNotifier::isSameLanguage("en_US", "en-US"));
        QVERIFY(!VoiceNotifier::isSameLanguage("fr_FR", "fr_CA"));
        QVERIFY(VoiceNotifier::matchesLanguage("fr_FR", "fr_CA"));
    }

    // The percent label is the value times 100, so 0.5 gives 50%; the pitch label keeps one
    // decimal even for whole numbers.
    void valueLabels_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("pitch");
        QTest::newRow("0.1") << 0.1 << "10%" << "0.1x";
        QTest::newRow("0.5") << 0.5 << "50%" << "0.5x";
        QTest::newRow("1.0") << 1.0 << "100%" << "1.0x";
        QTest::newRow("2.0") << 2.0 << "200%" << "2.0x";
        QTest::newRow("0.0") << 0.0 << "0%" << "0.0x";
    }
    void valueLabels()
    {
        QFETCH(double, value);
        QFETCH(QString, percent);
        QFETCH(QString, pitch);
        QCOMPARE(VoiceNotifier::percentLabel(value), percent);
        QCOMPARE(VoiceNotifier::pitchLabel(value), pitch);
    }

    // A rate of 0.5 becomes 175, and pitch and volume of 1.0 become 50 and 100. The language turns
    // into a lower-case voice name, and if it does not look like one, the whole -v option is left
    // out and not passed on in part.
    void espeakGetsAPlainVoiceNameOnly()
    {
        const QStringList plain = PlatformTTSService::espeakArguments("en-US", 0.5, 1.0, 1.0);
        QCOMPARE(plain, (QStringList{"--stdin", "-b", "1", "-s", "175", "-p", "50", "-a", "100", "-v", "en-us"}));
        const QStringList odd = PlatformTTSService::espeakArguments("en; rm -rf /", 0.5, 1.0, 1.0);
        QVERIFY(!odd.contains("-v"));
    }

    void linuxSpeechRunsEspeakWithTheTextOnStandardInput()
    {
        // The last argument is the path of the program, which is then run as given. The second
        // service below gets none, and its initialize() returns false.
        PlatformTTSService speech(TTSPlatform::linuxDesktop, FakeProcessRunner::factory(m_script), serviceLocator().get<LoggerService>(),
                                  "/usr/bin/espeak-ng");
        QVERIFY(awaitTask(speech.initialize()));
        m_script->add(0, "");
        QVERIFY(awaitTask(speech.speak("Bonjour \"$HOME\"", "fr_FR", 0.5, 1.0, 0.5)));
        QCOMPARE(m_script->calls()[0].program, QStringLiteral("/usr/bin/espeak-ng"));
        // As on Windows, the text goes in as input, so its quotes and the $HOME arrive unchanged.
        QCOMPARE(m_script->calls()[0].standardInput, QByteArray("Bonjour \"$HOME\""));
        // Not installed: no speech output, and saying so.
        PlatformTTSService none(TTSPlatform::linuxDesktop, FakeProcessRunner::factory(m_script), serviceLocator().get<LoggerService>());
        QVERIFY(!awaitTask(none.initialize()));
    }
};

QTEST_GUILESS_MAIN(TestVoice)
#include "test_voice.moc"
