#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace zarn {

// What the message and summary bubbles see of the read-out state holder: one shared state (which
// message is being or was last read out, and how far along) and the three operations. The speech
// engine's holder derives from this and does the work; this base only records the request, so a
// view without a speech engine (tests, galleries) stays quiet. Tests drive the state with setState.
class ReadOutHolder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zarn::ReadOutHolder::TtsState state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString currentMessageId READ currentMessageId NOTIFY currentMessageIdChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool talkModeEnabled READ talkModeEnabled NOTIFY talkModeEnabledChanged)

public:
    enum TtsState { Idle, Loading, Playing, Paused, Error };
    Q_ENUM(TtsState)

    explicit ReadOutHolder(QObject* parent = nullptr);

    TtsState state() const { return m_state; }
    // "TtsState.idle", "TtsState.playing", ...: the state as the log lines quote it. Views switch on
    // `state`.
    Q_INVOKABLE QString stateLogText() const;
    QString currentMessageId() const { return m_currentMessageId; }
    QString errorMessage() const { return m_errorMessage; }
    bool talkModeEnabled() const { return m_talkModeEnabled; }

    // Read a text aloud as the message `messageId`; stops whatever plays first. Never throws.
    Q_INVOKABLE virtual void speak(const QString& text, const QString& messageId);
    // Read a short spoken summary of the text. Never throws.
    Q_INVOKABLE virtual void smartRead(const QString& text, const QString& messageId);
    // Stop playback: idle, no current message. Never throws.
    Q_INVOKABLE virtual void stop();
    // Flip talk mode (every finished reply without tool calls read aloud). This base flips its own
    // flag, which is what a view without a speech engine needs.
    Q_INVOKABLE virtual void toggleTalkMode();

    // Replaces the whole state (the holder's own setter; tests use it to fake one).
    Q_INVOKABLE void setState(zarn::ReadOutHolder::TtsState state, const QString& currentMessageId,
                              const QString& errorMessage = QString());

Q_SIGNALS:
    // Each when its property's value changed.
    void stateChanged();
    void currentMessageIdChanged();
    void errorMessageChanged();
    void talkModeEnabledChanged();
    // Every operation asked of this holder: "speak", "smartRead", "stop" or "toggleTalkMode".
    void requested(const QString& operation, const QString& text, const QString& messageId);

protected:
    void setTalkMode(bool enabled);

private:
    TtsState m_state = Idle;
    QString m_currentMessageId;
    QString m_errorMessage;
    bool m_talkModeEnabled = false;
};

}  // namespace zarn
