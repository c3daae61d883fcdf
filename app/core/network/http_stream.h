#pragma once

#include "../errors/exceptions.h"
#include "http_types.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <exception>
#include <optional>

namespace zarn {

class HttpClient;

// One request whose body is read piece by piece as it arrives (server-sent events, downloads).
// Made by HttpClient::stream(); nothing is sent before open().
//
//   auto stream = client.stream(request);      // keep it: cancel() may come from elsewhere
//   co_await stream->open();                   // head received, redirects followed
//   while (auto piece = co_await stream->next())
//       parser.feed(*piece);
//
// Every failure is an HttpClientException carrying the project exception (see http_errors.h): open()
// throws for a transport failure, a time-out, a cancel, and an error status, the latter after the
// error body has been read whole (response()->rawBody and ->body); next() throws for a failure in the
// middle of the body, after the bytes that came before it were delivered. cancel() aborts at once
// and closes the connection; the pending or next call throws the "Request cancelled" error. Do not
// destroy a stream while a coroutine awaits it: cancel it.
class HttpStream : public QObject {
    Q_OBJECT
public:
    ~HttpStream() override;

    QCoro::Task<> open();
    // Status, headers and final URL; filled by open().
    const HttpResponse& head() const { return m_head; }
    // The next bytes that arrived, or nullopt at the end of the body.
    QCoro::Task<std::optional<QByteArray>> next();
    QCoro::Task<QByteArray> readAll();
    void cancel();

    bool isOpen() const { return m_state == State::Open; }
    bool isCancelled() const { return m_cancelled; }
    qint64 bytesReceived() const { return m_received; }

Q_SIGNALS:
    void receiveProgress(qint64 received, qint64 total);

private:
    friend class HttpClient;
    HttpStream(HttpClient* client, HttpRequest request, bool logBody);

    enum class State { Idle, Opening, Open, Done, Failed };

    // Awaits the next change (head, bytes, end, failure). The waiting coroutine is resumed from a
    // fresh event, once however many changes came, and never after the stream is gone.
    struct ChangeAwaiter {
        HttpStream* stream;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { stream->m_waiter = handle; }
        void await_resume() const noexcept {}
    };
    ChangeAwaiter changed() { return ChangeAwaiter{this}; }
    void notify();
    enum class Phase { Connect, Send, Receive };

    void prepareFirstHop();
    bool prepareRedirect(int status);
    QCoro::Task<HttpHeaders> authenticate();
    void startReply(const HttpHeaders& headers);
    void releaseReply();
    void enterPhase(Phase phase);
    void onTimeout();
    void onReadyRead();
    void onFinished();
    HttpClientException::Response responseSoFar() const;
    // Records the failure, logs it, and throws it.
    [[noreturn]] void fail(HttpClientException::Kind kind, const QString& message,
                           std::optional<HttpClientException::Response> response = {});
    [[noreturn]] void failFromReply();
    QString maskedTarget() const;

    QPointer<HttpClient> m_client;
    HttpRequest m_request;
    HttpTimeouts m_timeouts;
    bool m_logBody = false;
    bool m_skipAuth = false;

    // The current hop.
    QUrl m_url;
    QByteArray m_method;
    std::optional<QByteArray> m_body;
    QByteArray m_contentType;
    bool m_contentTypeFixed = false;
    Json m_logData;
    bool m_credentialsAllowed = true;
    HttpHeaders m_callerHeaders;
    int m_redirects = 0;

    QPointer<QNetworkReply> m_reply;  // the manager owns it too: it may go first at exit
    QNetworkReply::NetworkError m_replyError = QNetworkReply::NoError;
    bool m_headReady = false;
    bool m_replyFinished = false;
    int m_status = 0;
    qint64 m_total = -1;

    QTimer m_timer;
    Phase m_phase = Phase::Connect;
    std::optional<HttpClientException::Kind> m_timedOut;
    bool m_cancelled = false;

    std::coroutine_handle<> m_waiter;
    bool m_wakeScheduled = false;
    State m_state = State::Idle;
    std::exception_ptr m_failure;
    QByteArray m_pending;
    qint64 m_received = 0;
    HttpResponse m_head;
};

}  // namespace zarn
