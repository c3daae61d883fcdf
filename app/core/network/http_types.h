#pragma once

#include "../json.h"
#include "../logging/logger_service.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zarn {

// The client's own limits: connecting, sending the request body, and silence while receiving
// (restarted by every byte that arrives).
struct HttpTimeouts {
    std::chrono::milliseconds connect{30000};
    std::chrono::milliseconds send{30000};
    std::chrono::milliseconds receive{30000};

    static HttpTimeouts all(std::chrono::milliseconds limit) { return {limit, limit, limit}; }
};

using HttpQuery = std::vector<std::pair<QString, QString>>;
// (received or sent so far, total or -1 when unknown)
using HttpProgress = std::function<void(qint64, qint64)>;

// Shared by a caller and its request: cancel() aborts the request at once, wherever it is.
class HttpCancelToken : public QObject {
    Q_OBJECT
public:
    void cancel();
    bool isCancelled() const { return m_cancelled; }

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

struct HttpRequestOptions {
    // Extra headers; they win over the defaults. "X-Skip-Auth" (any value) marks a request that must
    // carry no backend credentials; it is removed before sending.
    HttpHeaders headers;
    HttpQuery query;
    std::optional<HttpTimeouts> timeouts;  // the client's own when not given
    std::shared_ptr<HttpCancelToken> cancelToken;
    HttpProgress onSendProgress;
    HttpProgress onReceiveProgress;
};

// A multipart/form-data body, built in memory so that it can be sent again after a redirect.
class MultipartForm {
public:
    MultipartForm();

    void addField(const QString& name, const QString& value);
    void addFile(const QString& name, const QString& fileName, const QByteArray& data,
                 const QByteArray& contentType = "application/octet-stream");
    // Reads the file now; throws AppException when it cannot be read.
    void addFileFromPath(const QString& name, const QString& path, const QByteArray& contentType = {});

    QByteArray boundary() const { return m_boundary; }
    QByteArray contentType() const;
    QByteArray encode() const;
    // What the request log shows: field values and file names and sizes, never file contents.
    Json describe() const;

private:
    struct Part {
        QString name;
        QString value;
        std::optional<QString> fileName;
        QByteArray data;
        QByteArray contentType;
    };
    QByteArray m_boundary;
    std::vector<Part> m_parts;
};

struct HttpRequest {
    QByteArray method = "GET";
    // A path below the base address, or an absolute http(s) URL.
    QString target;
    HttpRequestOptions options;
    // The body: at most one of these.
    std::optional<Json> json;
    std::optional<QByteArray> bytes;
    QByteArray bytesContentType = "application/octet-stream";
    std::optional<MultipartForm> multipart;
};

struct HttpResponse {
    int statusCode = 0;
    QString statusMessage;
    HttpHeaders headers;
    QUrl url;  // after redirects
    QByteArray rawBody;
    // JSON bodies decoded, text bodies as a string, nothing for no body or binary content.
    Json data;

    QByteArray header(const QByteArray& name) const;
    QString text() const { return QString::fromUtf8(rawBody); }
};

}  // namespace zarn
