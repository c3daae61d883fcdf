// The read-out holder over the real speech client (loopback fakes of the live endpoint and the
// model service) and a fake audio player.
#include "core/services/service_locator.h"
#include "features/chat/presentation/gemini_tts_notifier.h"
#include "features/chat/presentation/gemini_tts_read_out.h"

#include "await_task.h"
#include "property_signals.h"
#include "core/logging/logger_service.h"
#include "core/services/http_service.h"
#include "fake_audio_player.h"
#include "fake_gemini_server.h"
#include "fake_live_speech_server.h"
#include "features/chat/data/datasources/gemini_api.h"
#include "features/chat/data/datasources/gemini_tts_data_source.h"
#include "log_capture.h"

#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

using namespace zarn;
using namespace zarn::test;

namespace {

// Both fakes expect this key and m_storedKey starts with it; cleanup() searches the captured log
// for the same text, so a test fails if the key was logged while it ran.
const QString kKey = QStringLiteral("gm-readout-key-2024");

}  // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so the fakes,
// notifier and settings are fresh every time. The endpoint is process-wide state: init() leaves it
// on the live fake, the settings callback moves it to the model fake when Smart Read starts, and
// the Smart Read tests move it back once the summary request has arrived.
class TestGeminiTtsNotifier : public QObject {
    Q_OBJECT

    FakeLiveSpeechServer* m_live = nullptr;
    FakeGeminiServer* m_model = nullptr;
    // The data source is built on this service, so the notifier that owns the data source has to
    // be gone before init() puts a new service here.
    std::unique_ptr<HttpService> m_http;
    // Read through a callback rather than copied at construction, so a test can take the key away
    // and give it back between two read-outs.
    std::optional<QString> m_storedKey;
    // The notifier asks for these through a callback, so a change made between two smartRead()
    // calls applies to the second one.
    SummarySettingsEntity m_settings;
    GeminiTtsNotifier* m_tts = nullptr;
    // Not owned: init() moves the player into the notifier, so this pointer dangles once cleanup()
    // has deleted m_tts.
    FakeAudioPlayer* m_player = nullptr;
    std::unique_ptr<LogCapture> m_logs;

    // The live host and the model host are one setting; the two fakes sit on two ports, so each
    // test points the setting at the one it needs next. The speech client reads it per request.
    void useLive() { GeminiApi::setEndpoint(GeminiApi::Endpoint::fromUrl(m_live->baseUrl())); }

private Q_SLOTS:
    // Silences the console alone; the log assertions read from LogCapture, which still receives
    // the messages.
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }
    void init();
    void cleanup();

    void wavHeader();
    void summaryCacheKey();
    void speakGoesLoadingPlayingIdleWithProgress();
    void failureKeepsItsTextThroughStop();
    void playbackStartFailureEndsInError();
    // Qt Test pairs this with the function of the same name without the _data suffix and runs that
    // one once per row.
    void smartReadSpeaksTheSummaryOrFallsBack_data();
    void smartReadSpeaksTheSummaryOrFallsBack();
    void smartReadOffChangesNothing();
    void smartReadCachesPerMessageAndSettings();
    void summaryCacheEvictsTheOldestAt51();
    void talkModeGatesAutoSmartRead();
    void stopWhileLoadingPlaysNothing();
    void bubblesSeeTheHolderThroughTheReadOutView();
    void readOutSignalsOnlyWhatChanged_data();
    void readOutSignalsOnlyWhatChanged();
};

#ifndef Q_MOC_RUN

void TestGeminiTtsNotifier::init()
{
    // Capturing starts before the services are built, so the key search in cleanup() covers their
    // construction too.
    m_logs = std::make_unique<LogCapture>();
    m_live = new FakeLiveSpeechServer(this);
    QVERIFY(m_live->listen());
    m_live->setApiKey(kKey);
    // One audio message of 4800 bytes. At 24000 samples a second with 2 bytes each that is 0.1 s
    // of sound, and the speak test expects exactly these bytes behind a 44-byte WAV header.
    m_live->setScript({FakeLiveSpeechServer::binary(FakeLiveSpeechServer::audioMessage(QByteArray(4800, 'p'), true))});
    m_model = new FakeGeminiServer(this);
    QVERIFY(m_model->listen());
    m_model->setApiKey(kKey);
    HttpClient::Dependencies dependencies;
    // A different text from kKey, so the key search in cleanup() concerns the speech key and not
    // the backend secret.
    dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("backend-secret"); };
    // Debug logging is reported as on, so the key search in cleanup() also covers messages written
    // just in that mode.
    dependencies.debugLogging = [] { return true; };
    dependencies.environmentBackendUrl = [] { return QString(); };
    m_http = std::make_unique<HttpService>();
    m_http->init(std::move(dependencies), m_model->baseUrl());
    m_storedKey = kKey;
    // Back to the defaults, so a changed style or a switched-off Smart Read does not leak into the
    // next test.
    m_settings = SummarySettingsEntity{};
    auto player = std::make_unique<FakeAudioPlayer>();
    // Taken before the move below, after which the local unique_ptr is null.
    m_player = player.get();
    auto dataSource = std::make_unique<GeminiTtsDataSource>(
        *m_http, [this]() -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> key = m_storedKey;  // QCoro moves the returned value out
            co_return key;
        }, serviceLocator().get<LoggerService>());
    // Takes ownership of the data source and the player. The callbacks capture this, which holds
    // because cleanup() deletes the notifier while the test object still lives.
    m_tts = new GeminiTtsNotifier(
        std::move(dataSource), std::move(player),
        [this]() -> QCoro::Task<SummarySettingsEntity> {
            // Smart Read asks the model host first, then the live endpoint.
            GeminiApi::setEndpoint(GeminiApi::Endpoint::fromUrl(m_model->baseUrl()));
            SummarySettingsEntity settings = m_settings;  // QCoro moves the returned value out
            co_return settings;
        },
        serviceLocator().get<LoggerService>(), this);
    // Plain speak() goes straight to the live endpoint, so those tests need no endpoint change of
    // their own.
    useLive();
}

void TestGeminiTtsNotifier::cleanup()
{
    // The fakes merely record requests that break their rules; the comparison here turns such a
    // record into a test failure.
    QCOMPARE(m_live->violations(), QStringList());
    QCOMPARE(m_model->violations(), QStringList());
    // Sockets close asynchronously, so this keeps the event loop running until the count drops to
    // zero. A session left open by the test fails here, before the objects are deleted.
    QTRY_COMPARE(m_live->openConnections(), 0);
    QVERIFY(!m_logs->anyContains(kKey));
    // The notifier goes first because it is the client of both fakes. Deleting it also destroys
    // the player that m_player points to.
    delete m_tts;
    delete m_live;
    delete m_model;
    // The setting outlives the test, and without the reset it would still name the port of a
    // deleted server.
    GeminiApi::resetEndpoint();
}

void TestGeminiTtsNotifier::wavHeader()
{
    // One second of sound in the format the header declares: 24000 samples of 2 bytes in one
    // channel. The repeated byte makes a shifted or truncated payload show up in the size and data
    // checks.
    const QByteArray pcm(48000, '\x11');
    const QByteArray wav = GeminiTtsNotifier::convertPcmToWav(pcm);
    QCOMPARE(wav.size(), 48044);
    // WAV numbers are little-endian whatever the host, and this conversion also copes with
    // unaligned offsets.
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
    QCOMPARE(wav.left(4), QByteArrayLiteral("RIFF"));
    // The RIFF size leaves out the first 8 bytes, the tag and the size field itself: 48044 - 8 =
    // 48036.
    QCOMPARE(u32(4), 48036u);
    QCOMPARE(wav.mid(8, 8), QByteArrayLiteral("WAVEfmt "));
    QCOMPARE(u32(16), 16u);
    // Format 1 is uncompressed PCM; the next field is the channel count, mono.
    QCOMPARE(u16(20), 1);
    QCOMPARE(u16(22), 1);
    QCOMPARE(u32(24), 24000u);
    // Bytes per second, derived from the other fields: 24000 samples * 1 channel * 2 bytes =
    // 48000. The block size after it is 1 * 2 = 2. A change to rate, channels or sample width has
    // to change these too.
    QCOMPARE(u32(28), 48000u);
    QCOMPARE(u16(32), 2);
    QCOMPARE(u16(34), 16);
    QCOMPARE(wav.mid(36, 4), QByteArrayLiteral("data"));
    QCOMPARE(u32(40), 48000u);
    QCOMPARE(wav.mid(44), pcm);
    // Without samples the result is still a complete header of 44 bytes, not an empty array.
    QCOMPARE(GeminiTtsNotifier::convertPcmToWav(QByteArray()).size(), 44);
}

void TestGeminiTtsNotifier::summaryCacheKey()
{
    SummarySettingsEntity settings;
    // The message id leads, the settings follow, and the last field stands for the custom prompt,
    // 0 when there is none. The eviction test builds its expected keys in this form.
    QCOMPARE(GeminiTtsNotifier::summaryCacheKey(QStringLiteral("m1"), settings), QStringLiteral("m1|english_us|conversational|medium|0"));
    settings.customSummaryPrompt = QStringLiteral("Be brief");
    const QString withPrompt = GeminiTtsNotifier::summaryCacheKey(QStringLiteral("m1"), settings);
    QVERIFY(withPrompt.startsWith(QLatin1String("m1|english_us|conversational|medium|")));
    // Checks just that the prompt changes the last field, without fixing its value. The repeated
    // call below then shows that the value is stable; an unstable key would miss the cache every
    // time.
    QVERIFY(!withPrompt.endsWith(QLatin1String("|0")));
    QCOMPARE(GeminiTtsNotifier::summaryCacheKey(QStringLiteral("m1"), settings), withPrompt);
}

void TestGeminiTtsNotifier::speakGoesLoadingPlayingIdleWithProgress()
{
    QList<GeminiTtsState> seen;
    // Takes a copy of the state at each notification, because passing phases such as loading are
    // over by the time awaitTask() returns.
    connect(m_tts, &StateNotifierBase::stateChanged, this, [&] { seen.append(m_tts->state()); });
    awaitTask(m_tts->speak(QStringLiteral("Read this aloud"), QStringLiteral("msg-1")));

    // Several notifications may fall into one phase, for example a progress or message change, so
    // neighbours with the same phase count once: idle, idle, loading becomes idle, loading.
    QList<TtsState> phases;
    for (const GeminiTtsState& state : seen)
        if (phases.isEmpty() || phases.last() != state.state)
            phases.append(state.state);
    // The leading idle is a notification sent before loading begins. The list ends at playing
    // because speak() completes when playback has started, not when it has finished.
    QCOMPARE(phases, (QList<TtsState>{TtsState::idle, TtsState::loading, TtsState::playing}));
    QCOMPARE(m_tts->state().currentMessageId, std::optional<QString>(QStringLiteral("msg-1")));
    QCOMPARE(m_player->played.size(), 1);
    QCOMPARE(m_player->played.first().size(), 44 + 4800);
    QVERIFY(m_player->played.first().startsWith("RIFF"));
    // The whole reading prompt carries no language context for a plain read-out.
    QVERIFY(m_live->sessions().first()[1].dump().find("The text is in") == std::string::npos);

    // Progress is position over duration: 500 / 2000 = 0.25.
    m_player->duration = 2000;
    m_player->advanceTo(500);
    QCOMPARE(m_tts->state().progress, 0.25);
    m_player->finish();
    // A natural end returns to idle but keeps the message id and full progress, unlike stop(),
    // which clears both.
    QCOMPARE(m_tts->state().state, TtsState::idle);
    QCOMPARE(m_tts->state().progress, 1.0);
    QCOMPARE(m_tts->state().currentMessageId, std::optional<QString>(QStringLiteral("msg-1")));
    QCOMPARE(ttsStateText(m_tts->state().state), QStringLiteral("TtsState.idle"));

    // An unknown duration leaves the progress alone.
    m_player->duration.reset();
    m_player->advanceTo(100);
    QCOMPARE(m_tts->state().progress, 1.0);
}

void TestGeminiTtsNotifier::failureKeepsItsTextThroughStop()
{
    // An empty optional stands for a key that was not configured, so the read-out fails before any
    // audio exists.
    m_storedKey.reset();
    awaitTask(m_tts->speak(QStringLiteral("Text"), QStringLiteral("msg-2")));
    QCOMPARE(m_tts->state().state, TtsState::error);
    QCOMPARE(m_tts->state().error, std::optional<QString>(QStringLiteral("Exception: Gemini API key not configured")));
    QCOMPARE(m_tts->state().currentMessageId, std::optional<QString>(QStringLiteral("msg-2")));
    QVERIFY(m_logs->contains(QStringLiteral("TTS: ❌ Failed to play audio")));

    // stop() resets the phase, the message and the progress but leaves the error text, so a
    // listener can still show why the read-out failed.
    m_tts->stop();
    QCOMPARE(m_tts->state().state, TtsState::idle);
    QCOMPARE(m_tts->state().currentMessageId, std::nullopt);
    QCOMPARE(m_tts->state().progress, 0.0);
    QCOMPARE(m_tts->state().error, std::optional<QString>(QStringLiteral("Exception: Gemini API key not configured")));

    // The next read-out clears the error as it enters loading.
    m_storedKey = kKey;
    // The final state is playing, so the cleared error has to be looked up in the recorded loading
    // state.
    QList<GeminiTtsState> seen;
    connect(m_tts, &StateNotifierBase::stateChanged, this, [&] { seen.append(m_tts->state()); });
    awaitTask(m_tts->speak(QStringLiteral("Text"), QStringLiteral("msg-2")));
    const auto loading = std::find_if(seen.cbegin(), seen.cend(), [](const GeminiTtsState& s) { return s.state == TtsState::loading; });
    // Must come before the dereference below: without a loading state the iterator is the end of
    // the list.
    QVERIFY(loading != seen.cend());
    QCOMPARE(loading->error, std::nullopt);
    QCOMPARE(m_tts->state().state, TtsState::playing);
}

void TestGeminiTtsNotifier::playbackStartFailureEndsInError()
{
    // Applies to one play() call, so the second read-out in this test starts normally.
    m_player->failNextPlay = true;
    awaitTask(m_tts->speak(QStringLiteral("Text"), QStringLiteral("msg-3")));
    QCOMPARE(m_tts->state().state, TtsState::error);
    // The player's text is passed on unchanged, without the "Exception: " prefix that the missing
    // key error carries.
    QCOMPARE(m_tts->state().error, std::optional<QString>(QStringLiteral("No audio output device")));

    // A failure after playback started (device lost) ends in error too.
    awaitTask(m_tts->speak(QStringLiteral("Text"), QStringLiteral("msg-3")));
    QCOMPARE(m_tts->state().state, TtsState::playing);
    // Raised directly on the fake, since at this point no call is running that could return the
    // failure.
    Q_EMIT m_player->playbackFailed(QStringLiteral("Audio device lost"));
    QCOMPARE(m_tts->state().state, TtsState::error);
    QCOMPARE(m_tts->state().error, std::optional<QString>(QStringLiteral("Audio device lost")));
}

void TestGeminiTtsNotifier::smartReadSpeaksTheSummaryOrFallsBack_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("spoken");  // the text read aloud; empty: no read-out
    QTest::addColumn<QString>("error");

    QTest::newRow("summary") << 200 << QStringLiteral("A short summary.") << QStringLiteral("A short summary.") << QString();
    QTest::newRow("empty summary falls back") << 200 << QString() << QStringLiteral("The whole message text.") << QString();
    // Here the request itself failed, so the notifier reports the error instead of reading the
    // whole text. In the row above the request succeeded but brought no text, and the message is
    // read.
    QTest::newRow("failed request does not fall back")
        << 429 << QString() << QString() << QStringLiteral("Exception: Rate limit exceeded. Please wait a moment and try again.");
}

void TestGeminiTtsNotifier::smartReadSpeaksTheSummaryOrFallsBack()
{
    QFETCH(int, status);
    QFETCH(QString, summary);
    QFETCH(QString, spoken);
    QFETCH(QString, error);
    // A status other than 200 becomes an API error. An empty summary becomes a successful reply
    // whose candidate has a role but no parts, as when the token limit ends it early. Otherwise
    // the reply carries the summary as its text.
    if (status != 200)
        m_model->enqueue(FakeGeminiReply::apiError(status, QStringLiteral("slow down")));
    else if (summary.isEmpty())
        m_model->enqueue(FakeGeminiReply::json(200, Json::parse("{\"candidates\":[{\"content\":{\"role\":\"model\"},\"finishReason\":\"MAX_TOKENS\"}]}")));
    else
        m_model->enqueue(FakeGeminiReply::json(200, FakeGeminiServer::candidateReply(summary)));
    // After the summary request the speech goes to the live endpoint.
    connect(m_model, &FakeGeminiServer::requestReceived, this, [this] { QTimer::singleShot(0, this, [this] { useLive(); }); });

    awaitTask(m_tts->smartRead(QStringLiteral("The whole message text."), QStringLiteral("msg-4")));
    // Exactly one request in all rows, so the 429 reply is not retried.
    QCOMPARE(m_model->requests().size(), 1);
    if (spoken.isEmpty()) {
        QCOMPARE(m_tts->state().state, TtsState::error);
        QCOMPARE(m_tts->state().error, std::optional<QString>(error));
        // A failed summary must not open a speech session.
        QCOMPARE(m_live->connectionCount(), 0);
        QVERIFY(m_logs->contains(QStringLiteral("TTS: ❌ Smart Read failed")));
        return;
    }
    QCOMPARE(m_tts->state().state, TtsState::playing);
    QCOMPARE(m_live->connectionCount(), 1);
    // The session's first message is at index 0; the one after it carries the reading prompt.
    const std::string prompt = m_live->sessions().first()[1]["clientContent"]["turns"][0]["parts"][0]["text"].get<std::string>();
    // The text to read stands at the very end of the prompt, so endsWith() tells the summary from
    // the whole message and rules out both being sent.
    QVERIFY(QString::fromStdString(prompt).endsWith(QStringLiteral("Text:\n") + spoken));
    QVERIFY(prompt.find("The text is in English (US).") != std::string::npos);
    // A fallback text is not stored, so the cache holds real summaries and stays empty for the
    // empty reply.
    QCOMPARE(m_tts->summaryCache().size(), summary.isEmpty() ? 0 : 1);
}

void TestGeminiTtsNotifier::smartReadOffChangesNothing()
{
    m_settings.smartReadIntegration = false;
    // Counting signals is stricter than checking the final state: a short trip through loading and
    // back to idle would be caught.
    QSignalSpy changes(m_tts, &StateNotifierBase::stateChanged);
    awaitTask(m_tts->smartRead(QStringLiteral("Text"), QStringLiteral("msg-5")));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(m_model->requests().size(), 0);
    QCOMPARE(m_live->connectionCount(), 0);
}

void TestGeminiTtsNotifier::smartReadCachesPerMessageAndSettings()
{
    // A default reply answers any number of requests, so an unexpected extra one shows up in the
    // count instead of failing for want of a reply.
    m_model->setDefaultReply(FakeGeminiReply::json(200, FakeGeminiServer::candidateReply(QStringLiteral("Summary."))));
    // The zero timer moves the switch to the next turn of the event loop, after the handling of
    // the current request. Smart Read set the endpoint to the model host when it asked for the
    // settings, so without this the speech would go there as well.
    connect(m_model, &FakeGeminiServer::requestReceived, this, [this] { QTimer::singleShot(0, this, [this] { useLive(); }); });
    awaitTask(m_tts->smartRead(QStringLiteral("Text"), QStringLiteral("msg-6")));
    awaitTask(m_tts->smartRead(QStringLiteral("Text"), QStringLiteral("msg-6")));
    QCOMPARE(m_model->requests().size(), 1);
    QVERIFY(m_logs->contains(QStringLiteral("TTS: ✅ Using cached summary (saved ~1-2s)")));
    // The style is part of the cache key, so the same message now misses and a second summary is
    // requested.
    m_settings.style = SummaryStyle::formal;
    awaitTask(m_tts->smartRead(QStringLiteral("Text"), QStringLiteral("msg-6")));
    QCOMPARE(m_model->requests().size(), 2);
    // The summary's audio came from the speech cache after the first session.
    QCOMPARE(m_live->connectionCount(), 1);
}

void TestGeminiTtsNotifier::summaryCacheEvictsTheOldestAt51()
{
    m_model->setDefaultReply(FakeGeminiReply::json(200, FakeGeminiServer::candidateReply(QStringLiteral("Same summary."))));
    connect(m_model, &FakeGeminiServer::requestReceived, this, [this] { QTimer::singleShot(0, this, [this] { useLive(); }); });
    // Each id gives its own cache key, and awaiting each call keeps the insertion order m1 to m51.
    // The identical summary lets the speech cache supply the audio again.
    for (int i = 1; i <= 51; ++i)
        awaitTask(m_tts->smartRead(QStringLiteral("Text"), QStringLiteral("m%1").arg(i)));
    // The limit is 50, so the 51st entry pushes out m1, while m2, now the oldest, stays.
    QCOMPARE(m_tts->summaryCache().size(), 50);
    QVERIFY(!m_tts->summaryCache().contains(QStringLiteral("m1|english_us|conversational|medium|0")));
    QVERIFY(m_tts->summaryCache().contains(QStringLiteral("m2|english_us|conversational|medium|0")));
    QVERIFY(m_tts->summaryCache().contains(QStringLiteral("m51|english_us|conversational|medium|0")));
    QVERIFY(m_logs->contains(QStringLiteral("TTS: Evicted oldest summary from cache")));
}

void TestGeminiTtsNotifier::talkModeGatesAutoSmartRead()
{
    m_model->setDefaultReply(FakeGeminiReply::json(200, FakeGeminiServer::candidateReply(QStringLiteral("Summary."))));
    connect(m_model, &FakeGeminiServer::requestReceived, this, [this] { QTimer::singleShot(0, this, [this] { useLive(); }); });
    // Talk Mode is off in a new notifier, so the reply must cause neither a request nor a change
    // of phase.
    awaitTask(m_tts->autoSmartRead(QStringLiteral("Reply"), QStringLiteral("r1")));
    QCOMPARE(m_model->requests().size(), 0);
    QCOMPARE(m_tts->state().state, TtsState::idle);
    QVERIFY(m_logs->contains(QStringLiteral("TTS: ⏭️ Talk Mode is DISABLED, skipping auto Smart Read")));

    m_tts->toggleTalkMode();
    QVERIFY(m_tts->state().talkModeEnabled);
    QVERIFY(m_logs->contains(QStringLiteral("TTS: Talk Mode ENABLED")));
    awaitTask(m_tts->autoSmartRead(QStringLiteral("Reply"), QStringLiteral("r1")));
    QCOMPARE(m_model->requests().size(), 1);
    QCOMPARE(m_tts->state().state, TtsState::playing);
    // The flag lives in the same state object as the phase, so the moves through loading to
    // playing have to carry it along.
    QVERIFY(m_tts->state().talkModeEnabled);

    m_tts->toggleTalkMode();
    QVERIFY(!m_tts->state().talkModeEnabled);
    QVERIFY(m_logs->contains(QStringLiteral("TTS: Talk Mode DISABLED")));
}

void TestGeminiTtsNotifier::stopWhileLoadingPlaysNothing()
{
    m_model->setDefaultReply(FakeGeminiReply::json(200, FakeGeminiServer::candidateReply(QStringLiteral("Summary."))));
    connect(m_model, &FakeGeminiServer::requestReceived, this, [this] { QTimer::singleShot(0, this, [this] { useLive(); }); });
    // A read-out stopped while its speech is still being produced (a cleared conversation, a newer
    // read-out) must stay silent when the speech arrives.
    for (const bool smart : {false, true}) {
        // A QCoro task runs at once up to its first suspension, so loading is already visible on
        // return. Keeping the task instead of awaiting it leaves room to call stop() in between.
        QCoro::Task<> reading = smart ? m_tts->smartRead(QStringLiteral("Text"), QStringLiteral("s1"))
                                      : m_tts->speak(QStringLiteral("Text"), QStringLiteral("s1"));
        QCOMPARE(m_tts->state().state, TtsState::loading);
        m_tts->stop();
        // Lets the abandoned work run to its end; a late result that was still played would be
        // caught by the checks below.
        awaitTask(std::move(reading));
        QCOMPARE(m_tts->state().state, TtsState::idle);
        // The player is shared by both passes, so zero after the second also covers the first.
        QCOMPARE(m_player->played.size(), 0);
    }
}

void TestGeminiTtsNotifier::bubblesSeeTheHolderThroughTheReadOutView()
{
    GeminiTtsReadOut view(*m_tts);
    QCOMPARE(view.state(), ReadOutHolder::Idle);
    // Nothing is returned to await here. Loading is visible at once, and QTRY_COMPARE then runs
    // the event loop until playback starts.
    view.speak(QStringLiteral("From a bubble"), QStringLiteral("b1"));
    QCOMPARE(view.state(), ReadOutHolder::Loading);
    QTRY_COMPARE(view.state(), ReadOutHolder::Playing);
    QCOMPARE(view.currentMessageId(), QStringLiteral("b1"));
    QCOMPARE(view.stateLogText(), QStringLiteral("TtsState.playing"));

    m_player->duration = 1000;
    m_player->finish();
    QCOMPARE(view.state(), ReadOutHolder::Idle);
    QCOMPARE(view.progress(), 1.0);
    QCOMPARE(view.currentMessageId(), QStringLiteral("b1"));

    // As QML calls it: through the read-out holder every view shares.
    QVERIFY(QMetaObject::invokeMethod(static_cast<ReadOutHolder*>(&view), "toggleTalkMode"));
    QVERIFY(view.talkModeEnabled());
    QVERIFY(m_tts->state().talkModeEnabled);
    // After stop() the view reports the notifier's missing message id as an empty string.
    view.stop();
    QCOMPARE(view.state(), ReadOutHolder::Idle);
    QCOMPARE(view.currentMessageId(), QString());
    QCOMPARE(view.progress(), 0.0);
}

#endif

void TestGeminiTtsNotifier::readOutSignalsOnlyWhatChanged_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("messageId");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("flipTalkMode");
    // The expected signatures in order of emission; the comparison is exact, so an additional
    // signal fails as well.
    QTest::addColumn<QStringList>("signalled");
    // From Playing "m1" without an error.
    QTest::newRow("paused") << int(ReadOutHolder::Paused) << "m1" << "" << false << QStringList{"stateChanged()"};
    QTest::newRow("another message") << int(ReadOutHolder::Playing) << "m2" << "" << false
                                     << QStringList{"currentMessageIdChanged()"};
    // The two signals are expected in this order, state before error text.
    QTest::newRow("failed") << int(ReadOutHolder::Error) << "m1" << "No audio" << false
                            << QStringList{"stateChanged()", "errorMessageChanged()"};
    QTest::newRow("same state") << int(ReadOutHolder::Playing) << "m1" << "" << false << QStringList{};
    QTest::newRow("talk mode") << int(ReadOutHolder::Playing) << "m1" << "" << true << QStringList{"talkModeEnabledChanged()"};
}

void TestGeminiTtsNotifier::readOutSignalsOnlyWhatChanged()
{
    QFETCH(int, state);
    QFETCH(QString, messageId);
    QFETCH(QString, error);
    QFETCH(bool, flipTalkMode);
    QFETCH(QStringList, signalled);
    // A plain holder without a notifier behind it, so what is recorded comes from setState() and
    // toggleTalkMode() alone.
    ReadOutHolder holder;
    // Done before the recorder is attached, so the signals for reaching this starting point are
    // not counted.
    holder.setState(ReadOutHolder::Playing, QStringLiteral("m1"));
    PropertySignals recorder(holder);
    // The table stores the enum as int, hence the cast back. An empty error text in a row means no
    // error.
    holder.setState(ReadOutHolder::TtsState(state), messageId, error);
    if (flipTalkMode)
        holder.toggleTalkMode();
    QCOMPARE(recorder.take(), signalled);
}

// Supplies main() with an application object, whose event loop the sockets and timers need. The
// moc output is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestGeminiTtsNotifier)
#include "test_gemini_tts_notifier.moc"
