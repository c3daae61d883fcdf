#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QWebSocketServer>

class QWebSocket;

namespace zarn::test {

// A loopback stand-in for the model service's live speech endpoint, answering as the real one does:
// the setup message is confirmed with "setupComplete" in a binary frame; after the client's turn
// the scripted steps are played (audio in one or more "serverContent" messages, "turnComplete"
// alone or with the last audio, errors, a close, or silence). Each session is checked: the path,
// the "key" and the order of setup and turn; a session that breaks a rule is recorded in
// violations() and closed.
class FakeLiveSpeechServer : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kPath = "/ws/google.ai.generativelanguage.v1alpha.GenerativeService.BidiGenerateContent";

    struct Step {
        enum Kind { Binary, Text, Close, Delay } kind;
        QByteArray bytes;
        int ms = 0;
    };

    explicit FakeLiveSpeechServer(QObject* parent = nullptr);
    ~FakeLiveSpeechServer() override;

    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:PORT": the model host setting; the client turns it into ws://.
    QString baseUrl() const;

    void setApiKey(const QString& key) { m_apiKey = key; }
    // Steps played after the client's turn, for every session.
    void setScript(QList<Step> steps) { m_script = std::move(steps); }
    // Whether the setup is confirmed at all (a server that never confirms leaves the client waiting).
    void setConfirmSetup(bool confirm) { m_confirmSetup = confirm; }

    // Messages received, per session, decoded.
    const QList<QList<Json>>& sessions() const { return m_sessions; }
    int connectionCount() const { return int(m_sessions.size()); }
    int openConnections() const { return m_open; }
    // Sessions that the client ended (a close frame or a dropped connection before the server closed).
    int closedByClient() const { return m_closedByClient; }
    QStringList violations() const { return m_violations; }

    // Message makers.
    static Step binary(const Json& message);
    static Step text(const Json& message);
    static Step close() { return Step{Step::Close, {}, 0}; }
    static Step delay(int ms) { return Step{Step::Delay, {}, ms}; }
    static Json audioMessage(const QByteArray& pcm, bool turnComplete = false);
    static Json turnCompleteMessage();

Q_SIGNALS:
    void sessionEnded();

private:
    void onConnection();
    void onMessage(QWebSocket* socket, int session, const QByteArray& bytes);
    void play(QWebSocket* socket, int index);

    QWebSocketServer m_server;
    QString m_apiKey;
    QList<Step> m_script;
    bool m_confirmSetup = true;
    QList<QList<Json>> m_sessions;
    int m_open = 0;
    int m_closedByClient = 0;
    QStringList m_violations;
};

}  // namespace zarn::test
