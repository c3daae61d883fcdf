#pragma once

#include "core/json.h"
#include "test_http_server.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <deque>

namespace zarn::test {

// A scripted reply of the fake model service. Build one with the static makers, then add steps.
class FakeGeminiReply {
public:
    struct Step {
        enum Kind { Write, Delay, Close, End } kind;
        QByteArray bytes;
        int ms = 0;
    };

    // A streamed reply (chunked transfer): status 200, "text/event-stream", no steps yet.
    static FakeGeminiReply stream(int status = 200);
    // Server-sent events of these payloads, each "data: <json>\n\n" in its own write, then optionally
    // "data: [DONE]\n\n", then the end of the body. The last payload's candidate gets the finish
    // reason "STOP" unless it has one, as the service sends it; a reply cut off on its way is
    // built with stream() and writeEvent().
    static FakeGeminiReply events(const QList<Json>& payloads, bool done = false);
    // These bytes written in pieces cut at the given offsets, `gapMs` apart, then the end of the body.
    static FakeGeminiReply split(const QByteArray& bytes, const QList<int>& offsets, int gapMs = 40);
    // One whole body with a length (one-shot requests, error replies).
    static FakeGeminiReply json(int status, const Json& body);
    static FakeGeminiReply raw(int status, const QByteArray& body, const QByteArray& reason = {},
                               const QByteArray& contentType = "application/json");
    // A Gemini API error reply: {"error": {"code": status, "message": message, "status": ...}}.
    static FakeGeminiReply apiError(int status, const QString& message);
    // Closes the connection without a status line.
    static FakeGeminiReply drop();
    // Never answers (for time-outs and cancels).
    static FakeGeminiReply silence();

    FakeGeminiReply& write(const QByteArray& bytes);
    FakeGeminiReply& writeEvent(const Json& payload);
    FakeGeminiReply& delay(int ms);
    FakeGeminiReply& end();    // ends a streamed body
    FakeGeminiReply& close();  // drops the connection (mid-stream)

    int status = 200;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool streamed = false;
    bool silent = false;
    bool dropped = false;
    QByteArray body;  // one-shot
    QList<Step> steps;
};

// A strict stand-in for the model service on loopback. Every request is checked against what the
// service accepts (path, "key", body shape and key order, roles, function turns answering the calls
// before them, reduced schemas, the declaration limit, no backend credentials); a request that breaks
// a rule is recorded in violations() and answered with a 400 API error naming the rule. Requests
// that pass are answered by the queued replies in order (or the default reply).
class FakeGeminiServer : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kStreamPath = "/v1beta/models/gemini-2.5-flash:streamGenerateContent";
    static constexpr const char* kGeneratePath = "/v1beta/models/gemini-2.5-flash:generateContent";
    static constexpr int kMaxDeclarations = 128;

    explicit FakeGeminiServer(QObject* parent = nullptr);

    bool listen();
    quint16 port() const { return m_http.port(); }
    QString baseUrl() const { return m_http.baseUrl(); }

    // The key every request must carry as "key".
    void setApiKey(const QString& key) { m_apiKey = key; }
    void enqueue(FakeGeminiReply reply) { m_replies.push_back(std::move(reply)); }
    void setDefaultReply(FakeGeminiReply reply) { m_default = std::move(reply); }

    const QList<TestHttpRequest>& requests() const { return m_http.requests(); }
    // Bodies of the requests, decoded (null for a body that is not JSON).
    QList<Json> bodies() const;
    Json lastBody() const;
    QStringList violations() const { return m_violations; }
    int openConnections() const { return m_http.openConnections(); }
    int connectionCount() const { return m_http.connectionCount(); }
    // The checks on their own, for tests of a request body built without a server.
    static QStringList checkRequest(const TestHttpRequest& request, const QString& apiKey);
    static QStringList checkBody(const Json& body, bool streaming);

    // Payload makers.
    static Json textPayload(const QString& text);
    static Json functionCallPayload(const QString& name, const Json& args);
    static QByteArray sseEvent(const Json& payload);
    // A one-shot reply with one candidate whose first part is the text.
    static Json candidateReply(const QString& text, const QString& finishReason = QStringLiteral("STOP"));

Q_SIGNALS:
    void requestReceived();
    void connectionClosed();

private:
    void handle(const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder);
    void play(const FakeGeminiReply& reply, std::shared_ptr<TestHttpResponder> responder);

    TestHttpServer m_http;
    QString m_apiKey;
    std::deque<FakeGeminiReply> m_replies;
    FakeGeminiReply m_default = FakeGeminiReply::json(200, candidateReply(QStringLiteral("ok")));
    QStringList m_violations;
    QList<std::shared_ptr<TestHttpResponder>> m_held;
};

}  // namespace zarn::test
