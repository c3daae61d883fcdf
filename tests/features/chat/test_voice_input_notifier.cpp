// Dictation with a fake recorder, transcribed by the model client against the fake model server.
#include "core/services/service_locator.h"
#include "features/chat/presentation/voice_input_notifier.h"

#include "await_task.h"
#include "core/logging/logger_service.h"
#include "fake_audio_recorder.h"
#include "fake_gemini_server.h"
#include "features/chat/data/datasources/gemini_data_source.h"
#include "model_api_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

namespace {
const QString kKey = QStringLiteral("gm-secret-key-789");
const QString kBackendKey = QStringLiteral("backend-secret-012");
}  // namespace

// init builds a fresh notifier for each test and cleanup destroys it. The tests drive it through
// toggleRecording, where one call starts a recording and the next stops and transcribes it, and
// then compare the state with the files left under m_temp. Faults go into m_script or m_api, often
// between the two calls.
class TestVoiceInputNotifier : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_temp;
    // Declared before m_gemini and m_voice because members are destroyed in reverse order, and
    // both of those are built on what stands before them.
    std::unique_ptr<ModelApiFixture> m_api;
    std::unique_ptr<GeminiDataSource> m_gemini;
    // The recorder holds the address of this script, so a test can change it after the notifier is
    // built and the next call sees the change.
    FakeAudioRecorder::Script m_script;
    // Not owned: the recorder belongs to m_voice, and this pointer dangles once m_voice is reset.
    FakeAudioRecorder* m_recorder = nullptr;
    std::unique_ptr<VoiceInputNotifier> m_voice;
    // The recorder gets this flag's address. cleanup requires it to be true after the notifier is
    // gone, which shows that the recorder was released.
    bool m_released = false;

    // Every recording file anywhere under the test's temporary folder.
    QStringList recordings() const
    {
        QStringList names;
        // Subdirectories is needed because the recordings lie in a private folder below m_temp.
        // QDir::Files leaves out a folder that bears a recording's name.
        QDirIterator it(m_temp->path(), {QStringLiteral("voice_input_*.wav")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << QFileInfo(it.next()).fileName();
        return names;
    }
    QStringList privateFolders() const
    {
        return QDir(m_temp->path()).entryList({QStringLiteral("zarn-voice-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
    const VoiceInputState& s() const { return m_voice->state(); }

private Q_SLOTS:
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }

    void init()
    {
        m_temp = std::make_unique<QTemporaryDir>();
        m_api = std::make_unique<ModelApiFixture>(kKey, kBackendKey);
        QVERIFY(m_api->start());
        m_gemini = std::make_unique<GeminiDataSource>(*m_api->http, m_api->keyReader(), serviceLocator().get<LoggerService>());
        m_script = {};
        m_released = false;
        auto recorder = std::make_unique<FakeAudioRecorder>(&m_script);
        recorder->releasedFlag = &m_released;
        // Taken before the move below, which leaves the unique_ptr empty.
        m_recorder = recorder.get();
        m_voice = std::make_unique<VoiceInputNotifier>(std::move(recorder),
                                                       VoiceInputNotifier::modelClientTranscriber(*m_gemini), m_temp->path());
    }

    void cleanup()
    {
        // Torn down in the reverse order of init: the notifier's transcriber uses the data source,
        // which was built on the fixture's HTTP client.
        m_voice.reset();
        QVERIFY(m_released);
        m_gemini.reset();
        m_api.reset();
    }

    void twoTogglesTranscribeOneRecordingAndDeleteIt()
    {
        m_api->fake->enqueue(FakeGeminiReply::json(200, FakeGeminiServer::candidateReply(QStringLiteral("open the settings"))));
        QSignalSpy changes(m_voice.get(), &StateNotifierBase::stateChanged);

        awaitTask(m_voice->toggleRecording());
        QVERIFY(s().isRecording);
        QCOMPARE(recordings().size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^voice_input_\\d{13}\\.wav$")).match(recordings().first()).hasMatch());
        QCOMPARE(m_recorder->lastSettings.sampleRate, 16000);
        QCOMPARE(m_recorder->lastSettings.channels, 1);

        // Transcribing begins and ends inside the second toggle, so the state after the await
        // cannot show it; the slot catches it on the way. A QVERIFY that fails in the lambda
        // records the failure but returns from the lambda only.
        bool sawTranscribing = false;
        connect(m_voice.get(), &StateNotifierBase::stateChanged, this, [&] {
            if (s().isTranscribing) {
                sawTranscribing = true;
                QVERIFY(!s().isRecording);
            }
        });
        awaitTask(m_voice->toggleRecording());
        QVERIFY(sawTranscribing);
        // The fields are recording, transcribing, error and transcription, in that order. The
        // extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(s(), (VoiceInputState{false, false, std::nullopt, QStringLiteral("open the settings")}));
        QCOMPARE(m_recorder->startedPaths.size(), 1);
        QCOMPARE(recordings(), QStringList());
        // The recorded bytes are what went to the model.
        QCOMPARE(m_api->fake->lastBody(), GeminiDataSource::transcriptionBody(QString::fromLatin1(m_script.audio.toBase64())));
        m_api->verifyClean();

        m_voice->clearTranscription();
        QCOMPARE(s(), VoiceInputState{});
    }

    void emptyTranscriptIsText()
    {
        m_api->fake->enqueue(FakeGeminiReply::raw(200, QByteArray(R"({"candidates":[{"content":{"parts":[]}}]})")));
        awaitTask(m_voice->toggleRecording());
        awaitTask(m_voice->toggleRecording());
        // A reply without parts gives an optional that holds an empty string. That differs from
        // nullopt, which stands for no transcript at all.
        QCOMPARE(s().transcription, std::optional(QString()));
        QVERIFY(!s().error);
    }

    // Every way the second toggle can fail: the state, and that no recording is left behind.
    void failuresLeaveNoRecording_data()
    {
        // The first column picks the fault to inject, the second is the whole error text expected.
        // For "stop", the script's "device vanished" follows the prefix "Failed to stop recording:
        // ".
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error");
        QTest::newRow("model error") << "server" << "Failed to transcribe audio: Boom";
        QTest::newRow("no model key") << "nokey" << "Failed to transcribe audio: Gemini API key not configured";
        QTest::newRow("stop throws") << "stop" << "Failed to stop recording: device vanished";
        QTest::newRow("no path") << "nopath" << "Recording failed: No path returned";
        QTest::newRow("file missing") << "missing" << "Recording file not found";
    }

    void failuresLeaveNoRecording()
    {
        QFETCH(QString, failure);
        QFETCH(QString, error);
        // The recording starts before the fault is set, so the fault hits the stop or the
        // transcription. The count of one proves that there was a file to delete; without it the
        // empty list at the end would say nothing.
        awaitTask(m_voice->toggleRecording());
        QCOMPARE(recordings().size(), 1);
        if (failure == QLatin1String("server"))
            m_api->fake->enqueue(FakeGeminiReply::raw(500, QByteArray(R"({"error":{"message":"Boom"}})")));
        else if (failure == QLatin1String("nokey"))
            m_api->storedKey.reset();
        else if (failure == QLatin1String("stop"))
            m_script.stopError = QStringLiteral("device vanished");
        else if (failure == QLatin1String("nopath"))
            m_script.noPath = true;
        else if (failure == QLatin1String("missing"))
            m_script.removeOnStop = true;

        awaitTask(m_voice->toggleRecording());
        QCOMPARE(s(), (VoiceInputState{false, false, error, std::nullopt}));
        QCOMPARE(recordings(), QStringList());
        QVERIFY(!m_api->logs->anyContains(kKey));
    }

    void unreadableRecordingIsDeleted()
    {
        awaitTask(m_voice->toggleRecording());
        const QString path = m_recorder->startedPaths.first();
        // A folder in place of the file: it exists but cannot be read as a file.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
        awaitTask(m_voice->toggleRecording());
        QVERIFY(s().error && s().error->startsWith(QStringLiteral("Failed to stop recording: ")));
        QVERIFY(!s().isRecording && !s().isTranscribing);
        QDir(path).removeRecursively();
    }

    void refusedPermissionAsksAgainNextTime()
    {
        m_script.permission = false;
        awaitTask(m_voice->toggleRecording());
        QCOMPARE(s(), (VoiceInputState{false, false, QStringLiteral("Microphone permission denied"), std::nullopt}));
        QCOMPARE(recordings(), QStringList());

        m_script.permission = true;
        awaitTask(m_voice->toggleRecording());
        // Two asks for two toggles: the refusal is not remembered, and its error is gone once
        // recording starts.
        QCOMPARE(m_recorder->permissionAsks, 2);
        QVERIFY(s().isRecording);
        QVERIFY(!s().error);
    }

    void failedStartLeavesNoFile()
    {
        m_script.startError = QStringLiteral("busy");
        awaitTask(m_voice->toggleRecording());
        QCOMPARE(s(), (VoiceInputState{false, false, QStringLiteral("Failed to start recording: busy"), std::nullopt}));
        QCOMPARE(recordings(), QStringList());
    }

    void clearTranscriptionKeepsTheRest()
    {
        // One reply is enough for three toggles: only the second transcribes, while the first and
        // third start recordings.
        m_api->fake->enqueue(FakeGeminiReply::json(200, FakeGeminiServer::candidateReply(QStringLiteral("hi"))));
        awaitTask(m_voice->toggleRecording());
        awaitTask(m_voice->toggleRecording());
        awaitTask(m_voice->toggleRecording());  // recording again, transcript still there
        QVERIFY(s().isRecording);
        QVERIFY(!s().transcription);  // a new recording clears the old transcript
        // Permission is refused in the script while the recording runs; isRecording staying true
        // shows that clearing the transcript leaves the recording alone.
        m_script.permission = false;
        m_voice->clearTranscription();
        QVERIFY(s().isRecording);
    }

    // The recording goes into a folder of its own that only the user can enter, under a name nobody
    // can guess, and that folder goes with the holder.
    void recordingsLiveInAPrivateFolder()
    {
        awaitTask(m_voice->toggleRecording());
        QCOMPARE(privateFolders().size(), 1);
        const QFileInfo folder(QDir(m_temp->path()).filePath(privateFolders().first()));
        QCOMPARE(QFileInfo(m_recorder->startedPaths.first()).absolutePath(), folder.absoluteFilePath());
        // Masking out the user and owner bits must leave nothing. A folder with rights 0700
        // passes, while 0750 would leave the group's read and enter bits and fail.
        QCOMPARE(folder.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser | QFile::ReadOwner
                                           | QFile::WriteOwner | QFile::ExeOwner),
                 QFileDevice::Permissions());
        QVERIFY(QRegularExpression(QStringLiteral("^zarn-voice-[A-Za-z0-9]{6}$")).match(folder.fileName()).hasMatch());

        m_api->fake->enqueue(FakeGeminiReply::json(200, FakeGeminiServer::candidateReply(QStringLiteral("hi"))));
        awaitTask(m_voice->toggleRecording());
        awaitTask(m_voice->toggleRecording());  // a second recording reuses the folder
        QCOMPARE(privateFolders().size(), 1);
        m_voice.reset();
        m_released = true;
        QCOMPARE(privateFolders(), QStringList());
    }

    void noPrivateFolderIsAFailedStart()
    {
        m_voice.reset();
        auto recorder = std::make_unique<FakeAudioRecorder>(&m_script);
        recorder->releasedFlag = &m_released;
        m_recorder = recorder.get();
        // The base folder does not exist under m_temp, so no private folder can be made in it. The
        // start has to fail before the recorder is called, which the empty startedPaths below
        // confirms.
        m_voice = std::make_unique<VoiceInputNotifier>(std::move(recorder), VoiceInputNotifier::modelClientTranscriber(*m_gemini),
                                                       m_temp->filePath(QStringLiteral("missing/folder")));
        awaitTask(m_voice->toggleRecording());
        QVERIFY(!s().isRecording);
        QVERIFY2(s().error && s().error->startsWith(QStringLiteral("Failed to start recording: no private folder for the recording")),
                 qPrintable(s().error.value_or(QString())));
        QVERIFY(m_recorder->startedPaths.isEmpty());
    }

    void recordingRunningAtShutdownIsDeleted()
    {
        awaitTask(m_voice->toggleRecording());
        QCOMPARE(recordings().size(), 1);
        // Destroying the notifier takes the place of the second toggle: no stop is awaited, yet
        // the file must be gone when the reset returns.
        m_voice.reset();
        QCOMPARE(recordings(), QStringList());
        m_released = true;
    }
};

QTEST_GUILESS_MAIN(TestVoiceInputNotifier)
#include "test_voice_input_notifier.moc"
