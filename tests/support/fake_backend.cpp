/*
 * Answers HTTP requests on a test server from replies scripted per route, and keeps a copy of each
 * request for later checks. The server hands a request to handle(), which records it first, then
 * picks a queued, standing or fallback reply and sends it at once or after its delay. Both route
 * maps share one key, the method plus the path with percent-encoding kept and the query cut off,
 * so on() and enqueue() need paths in that form. The other functions build reply bodies and read
 * headers, query values, JSON and multipart parts out of a recorded request.
 */
#include "fake_backend.h"

#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

namespace zarn::test {

FakeBackendReply FakeBackendReply::json(const Json& body, int status)
{
    FakeBackendReply reply;
    reply.status = status;
    reply.body = QByteArray::fromStdString(body.dump());
    return reply;
}

FakeBackendReply FakeBackendReply::empty(int status)
{
    FakeBackendReply reply;
    reply.status = status;
    return reply;
}

FakeBackendReply FakeBackendReply::error(int status, const QString& message)
{
    Json body = Json::object();
    body["message"] = message.toStdString();
    return json(body, status);
}

FakeBackendReply FakeBackendReply::raw(int status, const QByteArray& body, const QByteArray& contentType)
{
    FakeBackendReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = contentType;
    return reply;
}

Json listEnvelope(const Json& items, EnvelopeShape shape, int size, std::optional<int> totalElements,
                  const QString& embeddedName)
{
    // A given total may exceed the number of items, which lets a test announce further pages while
    // sending one.
    const int total = totalElements.value_or(static_cast<int>(items.size()));
    Json page = Json::object();
    page["size"] = size;
    page["totalElements"] = total;
    // Rounds up: 41 elements at size 20 give (41 + 19) / 20 = 3 pages. A size of 0 gives 0 pages
    // instead of a division by zero.
    page["totalPages"] = size > 0 ? (total + size - 1) / size : 0;
    page["number"] = 0;
    Json out = Json::object();
    switch (shape) {
    case EnvelopeShape::Content:
        out["content"] = items;
        out["page"] = page;
        break;
    case EnvelopeShape::Embedded: {
        Json embedded = Json::object();
        embedded[embeddedName.toStdString()] = items;
        Json self = Json::object();
        // The link is the same whatever embeddedName says; the name changes just the key of the
        // list.
        self["href"] = "/api/v1/projects";
        Json links = Json::object();
        links["self"] = self;
        out["_embedded"] = embedded;
        out["_links"] = links;
        out["page"] = page;
        break;
    }
    case EnvelopeShape::Data: {
        Json data = Json::object();
        data["content"] = items;
        data["page"] = page;
        out["data"] = data;
        break;
    }
    }
    return out;
}

QByteArray FakeBackendRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// Tells a missing header from one sent with an empty value, which header() returns alike.
bool FakeBackendRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& pair : headers)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// With a repeated name the first value sent wins; a name sent without a value is found, unlike an
// absent one.
std::optional<QString> FakeBackendRequest::queryValue(const QString& name) const
{
    for (const auto& [key, value] : query)
        if (key == name)
            return value;
    return std::nullopt;
}

Json FakeBackendRequest::json() const { return Json::parse(body.constBegin(), body.constEnd(), nullptr, false); }

QList<FakeBackendRequest::Part> FakeBackendRequest::multipartParts() const
{
    // Takes the boundary with or without quotes, stopping at a quote or semicolon.
    static const QRegularExpression boundaryPattern(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const auto match = boundaryPattern.match(QString::fromLatin1(header("Content-Type")));
    QList<Part> parts;
    if (!match.hasMatch())
        return parts;
    const QByteArray delimiter = "--" + match.captured(1).toLatin1();
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        at += delimiter.size();
        // The closing delimiter is the boundary followed by two more dashes, so no part starts
        // after it.
        if (body.mid(at, 2) == "--")
            break;
        at += 2;  // CRLF after the delimiter
        // The line break before the next delimiter belongs to the delimiter, so it stays out of
        // the part's data. A last part with no delimiter after it is dropped.
        const qsizetype next = body.indexOf("\r\n" + delimiter, at);
        if (next < 0)
            break;
        const QByteArray chunk = body.mid(at, next - at);
        const qsizetype headEnd = chunk.indexOf("\r\n\r\n");
        Part part;
        for (const QByteArray& line : chunk.left(headEnd).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            // Lower case is used for the comparison alone; the value is cut from the original text
            // after the 13 characters of the header name and colon.
            if (trimmed.toLower().startsWith("content-type:"))
                part.contentType = trimmed.mid(13).trimmed();
            // The leading semicolon or space keeps this pattern from matching the tail of
            // filename="...".
            static const QRegularExpression namePattern(QStringLiteral("[; ]name=\"([^\"]*)\""));
            static const QRegularExpression filePattern(QStringLiteral("filename=\"([^\"]*)\""));
            const QString text = QString::fromUtf8(trimmed);
            if (const auto name = namePattern.match(text); name.hasMatch())
                part.name = name.captured(1);
            if (const auto file = filePattern.match(text); file.hasMatch())
                part.fileName = file.captured(1);
        }
        part.data = chunk.mid(headEnd + 4);
        parts << part;
        // Skips the line break so that `at` stands on the delimiter, where the top of the loop
        // expects it.
        at = next + 2;
    }
    return parts;
}

FakeBackend::FakeBackend(QObject* parent) : QObject(parent), m_fallback(FakeBackendReply::error(404, QStringLiteral("Not found")))
{
    m_http.setHandler([this](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
        handle(request, std::move(responder));
    });
}

bool FakeBackend::listen() { return m_http.listen(); }

void FakeBackend::on(const QByteArray& method, const QString& rawPath, FakeBackendReply reply)
{
    // A second call for the same route replaces the reply set before.
    m_standing[{method, rawPath}] = std::move(reply);
}

void FakeBackend::enqueue(const QByteArray& method, const QString& rawPath, FakeBackendReply reply)
{
    m_queued[{method, rawPath}].push_back(std::move(reply));
}

QList<FakeBackendRequest> FakeBackend::requestsTo(const QByteArray& method, const QString& rawPath) const
{
    QList<FakeBackendRequest> out;
    for (const FakeBackendRequest& request : m_requests)
        if (request.method == method && QString::fromLatin1(request.rawPath) == rawPath)
            out << request;
    return out;
}

void FakeBackend::handle(const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder)
{
    FakeBackendRequest recorded;
    recorded.method = request.method;
    recorded.rawPath = request.path();
    recorded.path = QUrl::fromPercentEncoding(recorded.rawPath);
    const qsizetype q = request.target.indexOf('?');
    if (q >= 0) {
        const QUrlQuery query(QString::fromLatin1(request.target.mid(q + 1)));
        for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
            recorded.query << qMakePair(name, value);
    }
    recorded.headers = request.headers;
    recorded.body = request.body;
    // Recorded before a reply is chosen, so requests answered by the fallback are kept too.
    m_requests << recorded;

    const std::pair<QByteArray, QString> route{recorded.method, QString::fromLatin1(recorded.rawPath)};
    FakeBackendReply reply = m_fallback;
    // A used-up queue stays in the map, so finding the route is not enough: without the emptiness
    // check front() would be called on an empty deque.
    if (auto queued = m_queued.find(route); queued != m_queued.end() && !queued->second.empty()) {
        reply = std::move(queued->second.front());
        queued->second.pop_front();
    } else if (auto standing = m_standing.find(route); standing != m_standing.end()) {
        reply = standing->second;
    }

    // Captures by value because a delayed send runs after handle() has returned; the shared
    // pointer keeps the responder alive until then.
    const auto send = [responder, reply] {
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!reply.body.isEmpty())
            headers << qMakePair(QByteArray("Content-Type"), reply.contentType);
        responder->respond(reply.status, reply.body, headers);
    };
    // With `this` as the timer's context, a reply still waiting when the backend is destroyed is
    // not sent.
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, send);
    else
        send();
}

}  // namespace zarn::test
