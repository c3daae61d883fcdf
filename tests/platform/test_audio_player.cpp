// The QtMultimedia player must play the WAV bytes from memory to their end: on the machine's sound
// server, or, where there is none (CI), on the null sink GStreamer falls back to (scripts/setup.sh
// installs its plugins).
#include "features/chat/presentation/gemini_tts_notifier.h"
#include "platform/audio_player.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <cmath>

using namespace zarn;

namespace {

bool multimediaLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Multimedia");
}

}  // namespace

class TestAudioPlayer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nothingPlayedYet()
    {
        QtAudioPlayer player;
        QCOMPARE(player.durationMs(), std::nullopt);
        player.stop();  // nothing to stop
        player.release();
        player.release();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, player.playBytes(QByteArray("RIFF")));
        // A player that never played loaded no audio library.
        QVERIFY(!multimediaLoaded());
    }

    void playsWavFromMemoryToTheEnd()
    {
        // Half a second of a quiet tone, 24000 Hz mono 16-bit.
        QByteArray pcm;
        for (int i = 0; i < 12000; ++i) {
            char sample[2];
            qToLittleEndian<qint16>(qint16(500 * std::sin(i * 0.05)), sample);
            pcm.append(sample, 2);
        }
        QtAudioPlayer player;
        QSignalSpy failed(&player, &AudioPlayer::playbackFailed);
        QSignalSpy positions(&player, &AudioPlayer::positionChanged);
        QList<AudioPlayer::PlayerState> states;
        connect(&player, &AudioPlayer::playerStateChanged, this, [&](AudioPlayer::PlayerState state) { states.append(state); });
        player.playBytes(GeminiTtsNotifier::convertPcmToWav(pcm));
        QTRY_VERIFY_WITH_TIMEOUT(states.contains(AudioPlayer::PlayerState::completed) || !failed.isEmpty(), 10000);
        QVERIFY2(failed.isEmpty(), qPrintable(QStringLiteral("playback failed: ") + failed.value(0).value(0).toString()));
        QCOMPARE(player.durationMs(), std::optional<qint64>(500));
        QVERIFY(!positions.isEmpty());
        QCOMPARE(positions.last().first().toLongLong(), 500);
        QVERIFY(multimediaLoaded());
        player.release();
    }
};

QTEST_MAIN(TestAudioPlayer)
#include "test_audio_player.moc"
