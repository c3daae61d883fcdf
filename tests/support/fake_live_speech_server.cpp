/*
 * Runs a WebSocket server on the test's event loop and plays a scripted conversation to its
 * client. A connection passes from onConnection, which checks path and key, to onMessage, which
 * stores the decoded frames and uses their count as the session's state, and then to play, which
 * sends the steps. The key is read when a client connects and the script while it is played, so
 * both must be set before those moments.
 */
#include "fake_live_speech_server.h"

#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

namespace zarn::test {

FakeLiveSpeechServer::FakeLiveSpeechServer(QObject* parent)
    : QObject(parent), m_server(QStringLiteral("fake-live-speech"), QWebSocketServer::NonSecureMode)
{
    connect(&m_server, &QWebSocketServer::newConnection, this, &FakeLiveSpeechServer::onConnection);
}

FakeLiveSpeechServer::~FakeLiveSpeechServer() { m_server.close(); }

// Port 0 lets the system pick a free port, so port() and baseUrl() are useful only after this has
// succeeded.
bool FakeLiveSpeechServer::listen() { return m_server.listen(QHostAddress::LocalHost, 0); }

quint16 FakeLiveSpeechServer::port() const { return m_server.serverPort(); }

QString FakeLiveSpeechServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

FakeLiveSpeechServer::Step FakeLiveSpeechServer::binary(const Json& message)
{
    return Step{Step::Binary, QByteArray::fromStdString(message.dump()), 0};
}

FakeLiveSpeechServer::Step FakeLiveSpeechServer::text(const Json& message)
{
    return Step{Step::Text, QByteArray::fromStdString(message.dump()), 0};
}

// The samples travel as base64 because JSON cannot hold raw bytes. They are neither resampled nor
// checked, so the caller must pass data that fits the fixed rate of 24000. Without turnComplete
// the key is left out rather than written as false.
Json FakeLiveSpeechServer::audioMessage(const QByteArray& pcm, bool turnComplete)
{
    Json inlineData = Json::object();
    inlineData["mimeType"] = "audio/pcm;rate=24000";
    inlineData["data"] = pcm.toBase64().toStdString();
    Json part = Json::object();
    part["inlineData"] = std::move(inlineData);
    Json modelTurn = Json::object();
    modelTurn["parts"] = Json::array({part});
    Json content = Json::object();
    content["modelTurn"] = std::move(modelTurn);
    if (turnComplete)
        content["turnComplete"] = true;
    Json message = Json::object();
    message["serverContent"] = std::move(content);
    return message;
}

Json FakeLiveSpeechServer::turnCompleteMessage()
{
    Json content = Json::object();
    content["turnComplete"] = true;
    Json message = Json::object();
    message["serverContent"] = std::move(content);
    return message;
}

void FakeLiveSpeechServer::onConnection()
{
    while (QWebSocket* socket = m_server.nextPendingConnection()) {
        // The index is taken before the append, so the first connection is session 0. Refused
        // connections use up an index too and keep an empty message list.
        const int session = int(m_sessions.size());
        m_sessions.append(QList<Json>());
        ++m_open;
        // Tells the two ends apart in the disconnected handler: it has to be true before the
        // server calls close(), or the session would count as closed by the client.
        socket->setProperty("serverClosing", false);
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            --m_open;
            if (!socket->property("serverClosing").toBool())
                ++m_closedByClient;
            socket->deleteLater();
            Q_EMIT sessionEnded();
        });
        const QUrl url = socket->requestUrl();
        // Full decoding lets a key sent as "a%2Bb" match the plain "a+b".
        const QString key = QUrlQuery(url).queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
        if (url.path() != QLatin1String(kPath) || key != m_apiKey) {
            m_violations << QStringLiteral("session %1: path %2 or key wrong").arg(session).arg(url.path());
            socket->setProperty("serverClosing", true);
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            continue;
        }
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket, session](const QString& message) { onMessage(socket, session, message.toUtf8()); });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, session, socket](const QByteArray&) {
            m_violations << QStringLiteral("session %1: the client sent a binary frame").arg(session);
        });
    }
}

void FakeLiveSpeechServer::onMessage(QWebSocket* socket, int session, const QByteArray& bytes)
{
    Json message;
    try {
        message = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const std::exception&) {
        m_violations << QStringLiteral("session %1: a frame that is not JSON").arg(session);
        return;
    }
    // A frame that failed to parse was not appended, so it does not shift the positions tested
    // below: size 1 is the setup, size 2 the client's turn.
    QList<Json>& received = m_sessions[session];
    received.append(message);
    if (received.size() == 1) {
        if (!message.contains("setup"))
            m_violations << QStringLiteral("session %1: the first message is not the setup").arg(session);
        else if (m_confirmSetup)
            socket->sendBinaryMessage(QByteArrayLiteral("{\"setupComplete\":{}}"));
        return;
    }
    if (received.size() == 2 && message.contains("clientContent")) {
        play(socket, 0);
        return;
    }
    m_violations << QStringLiteral("session %1: unexpected message %2").arg(session).arg(QString::fromUtf8(bytes));
}

// Sends steps from index until a delay, a close or the end of the script, which leaves the
// connection open. With Binary, Delay 50, Text, the first call sends step 0, sets a timer at step
// 1 and returns; 50 ms later play(guard, 2) sends the text.
void FakeLiveSpeechServer::play(QWebSocket* socket, int index)
{
    // The socket may be deleted while a delay runs, so the timer holds this guarded pointer, which
    // then becomes null.
    QPointer<QWebSocket> guard(socket);
    for (int i = index; i < m_script.size(); ++i) {
        if (!guard || guard->state() != QAbstractSocket::ConnectedState)
            return;
        const Step& step = m_script[i];
        switch (step.kind) {
        case Step::Binary: socket->sendBinaryMessage(step.bytes); break;
        case Step::Text: socket->sendTextMessage(QString::fromUtf8(step.bytes)); break;
        case Step::Close:
            socket->setProperty("serverClosing", true);
            socket->close();
            return;
        case Step::Delay:
            QTimer::singleShot(step.ms, this, [this, guard, i] {
                if (guard)
                    play(guard, i + 1);
            });
            return;
        }
    }
}

}  // namespace zarn::test
