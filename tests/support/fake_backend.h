#pragma once

#include "core/json.h"
#include "test_http_server.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <deque>
#include <map>
#include <optional>

namespace zarn::test {

// One scripted answer of the fake backend.
struct FakeBackendReply {
    int status = 200;
    QByteArray body;  // sent as it is; empty means a reply without a body
    QByteArray contentType = "application/json";
    int delayMs = 0;

    static FakeBackendReply json(const Json& body, int status = 200);
    // No body at all (Content-Length 0).
    static FakeBackendReply empty(int status = 200);
    // The backend's error shape: {"message": message}.
    static FakeBackendReply error(int status, const QString& message);
    static FakeBackendReply raw(int status, const QByteArray& body, const QByteArray& contentType = "text/plain");
    FakeBackendReply& after(int ms)
    {
        delayMs = ms;
        return *this;
    }
};

// The backend's three list shapes.
enum class EnvelopeShape {
    Content,   // {"content": [...], "page": {...}}
    Embedded,  // {"_embedded": {"<name>": [...]}, "_links": {...}, "page": {...}}
    Data,      // {"data": {"content": [...], "page": {...}}}
};

// A list answer holding these items (a JSON array) in the given shape, with page information for one
// page of `size` items ("totalElements" the item count unless given).
Json listEnvelope(const Json& items, EnvelopeShape shape = EnvelopeShape::Content, int size = 20,
                  std::optional<int> totalElements = std::nullopt, const QString& embeddedName = QStringLiteral("items"));

// One request as the fake received it.
struct FakeBackendRequest {
    QByteArray method;
    QByteArray rawPath;  // as sent: percent-encoding kept, no query
    QString path;        // decoded
    QList<QPair<QString, QString>> query;  // decoded, in the order sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;  // case-insensitive; empty when absent
    bool hasHeader(const QByteArray& name) const;
    std::optional<QString> queryValue(const QString& name) const;
    // The body parsed as JSON (discarded when it is not JSON).
    Json json() const;

    // The parts of a multipart/form-data body, in order.
    struct Part {
        QString name;
        std::optional<QString> fileName;
        QByteArray contentType;
        QByteArray data;
    };
    QList<Part> multipartParts() const;
};

// A stand-in for the ZARN backend on a loopback port chosen by the system. Each route (method and raw
// path, exactly) answers with its queued one-shot replies first, then with its standing reply; a
// request to no route gets the fallback (404 {"message": "Not found"} unless set). Every request is
// recorded. Requests never leave the machine.
class FakeBackend : public QObject {
    Q_OBJECT
public:
    explicit FakeBackend(QObject* parent = nullptr);

    bool listen();
    QString baseUrl() const { return m_http.baseUrl(); }
    quint16 port() const { return m_http.port(); }

    // The standing reply of a route.
    void on(const QByteArray& method, const QString& rawPath, FakeBackendReply reply);
    // A reply for the next request of a route only (several are used in order).
    void enqueue(const QByteArray& method, const QString& rawPath, FakeBackendReply reply);
    void setFallback(FakeBackendReply reply) { m_fallback = std::move(reply); }

    const QList<FakeBackendRequest>& requests() const { return m_requests; }
    // The last request, or an empty one when there is none.
    FakeBackendRequest lastRequest() const { return m_requests.isEmpty() ? FakeBackendRequest{} : m_requests.last(); }
    QList<FakeBackendRequest> requestsTo(const QByteArray& method, const QString& rawPath) const;
    void clearRequests() { m_requests.clear(); }
    // Forgets every route, queued reply and request (the fallback stays).
    void reset()
    {
        m_standing.clear();
        m_queued.clear();
        m_requests.clear();
    }

private:
    void handle(const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder);

    TestHttpServer m_http;
    std::map<std::pair<QByteArray, QString>, FakeBackendReply> m_standing;
    std::map<std::pair<QByteArray, QString>, std::deque<FakeBackendReply>> m_queued;
    FakeBackendReply m_fallback;
    QList<FakeBackendRequest> m_requests;
};

}  // namespace zarn::test
