#pragma once

#include "platform/audio_recorder.h"

#include <QFile>
#include <QStringList>
#include <stdexcept>

namespace zarn::test {

// A recorder without a microphone: start writes a small WAV header to the path, stop hands the
// path back. Each switch makes one step fail the way a real device can.
class FakeAudioRecorder : public AudioRecorder {
public:
    struct Script {
        bool permission = true;
        QString startError;        // start throws this after creating the file
        QString stopError;         // stop throws this
        bool noPath = false;       // stop returns none
        bool removeOnStop = false; // stop returns the path but the file is gone
        QByteArray audio = QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
    };

    explicit FakeAudioRecorder(Script* script) : m_script(script) {}

    QCoro::Task<bool> hasPermission() override
    {
        ++permissionAsks;
        co_return m_script->permission;
    }

    QCoro::Task<> start(QString path, AudioRecordingSettings settings) override
    {
        startedPaths << path;
        lastSettings = settings;
        m_path = path;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot open the recording file");
        file.write(m_script->audio);
        file.close();
        if (!m_script->startError.isEmpty())
            throw std::runtime_error(m_script->startError.toStdString());
        co_return;
    }

    QCoro::Task<std::optional<QString>> stop() override
    {
        if (!m_script->stopError.isEmpty())
            throw std::runtime_error(m_script->stopError.toStdString());
        if (m_script->noPath)
            co_return std::nullopt;
        if (m_script->removeOnStop)
            QFile::remove(m_path);
        co_return m_path;
    }

    void release() override { *releasedFlag = true; }

    QStringList startedPaths;
    AudioRecordingSettings lastSettings;
    int permissionAsks = 0;
    bool dummy = false;
    bool* releasedFlag = &dummy;

private:
    Script* m_script;
    QString m_path;
};

}  // namespace zarn::test
