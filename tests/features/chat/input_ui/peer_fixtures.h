#pragma once

// The fixtures the peer tests' QML reads, as singletons of the test's own module ZarnTest.Peers.
#include "core/qml/qml_instance.h"
#include "core/services/multi_mcp_service.h"
#include "fake_audio_recorder.h"

#include <QDir>
#include <QDirIterator>
#include <QQmlEngine>
#include <QTemporaryDir>

// What the dictation tests script and look at: the transcriber's answer and the recordings on disk.
class DictationFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString transcript MEMBER transcript)
    Q_PROPERTY(QString transcriptionFailure MEMBER transcriptionFailure)
    Q_PROPERTY(int transcriptions MEMBER transcriptions)
public:
    explicit DictationFixture(QObject* parent = nullptr) : QObject(parent) {}

    // Recordings left in the temporary folder.
    // Recordings left in the temporary folder (the holder records into a private folder inside it).
    Q_INVOKABLE int recordings() const
    {
        int count = 0;
        QDirIterator it(folder.path(), {QStringLiteral("*.wav")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++count;
        }
        return count;
    }
    // Makes the recorder's stop fail with this text ("" for no failure).
    Q_INVOKABLE void failStop(const QString& message) { script.stopError = message; }
    Q_INVOKABLE void reset()
    {
        script = {};
        transcript = QStringLiteral("open the settings");
        transcriptionFailure.clear();
        transcriptions = 0;
    }

    QTemporaryDir folder;
    zarn::test::FakeAudioRecorder::Script script;
    QString transcript = QStringLiteral("open the settings");
    QString transcriptionFailure;
    int transcriptions = 0;
};

struct DictationFixtureSingleton {
    Q_GADGET
    QML_FOREIGN(DictationFixture)
    QML_NAMED_ELEMENT(DictationFixture)
    QML_SINGLETON
public:
    static DictationFixture* create(QQmlEngine* qml, QJSEngine* js)
    {
        return zarn::QmlInstance<DictationFixture>::create(qml, js);
    }
};

// A connection service with nothing connected, for the empty sheet.
struct EmptyMcpServiceSingleton {
    Q_GADGET
    QML_FOREIGN(zarn::MultiMcpService)
    QML_NAMED_ELEMENT(EmptyMcpService)
    QML_SINGLETON
public:
    static zarn::MultiMcpService* create(QQmlEngine* qml, QJSEngine* js)
    {
        return zarn::QmlInstance<zarn::MultiMcpService>::create(qml, js);
    }
};
