/*
 * Classifies network failures, decodes response bodies and words the errors that callers get to
 * see. These are functions without shared state: kindOf and describe work on Qt's error code,
 * decodeBody prepares the body, and clientError wraps the result. clientError calls mapToException
 * for the inner exception, which takes its text for a bad response from errorResponseMessage.
 */
#include "http_errors.h"

namespace zarn::http_errors {

namespace {

using Kind = HttpClientException::Kind;

// HTTP/2 answers carry no reason phrase, so an empty status text is an ordinary case.
QString statusTextOrFallback(const HttpClientException::Response& response)
{
    return response.statusMessage.isEmpty() ? QString::fromLatin1(kServerErrorFallback) : response.statusMessage;
}

// A present, non-empty text; nullopt when absent or null; throws when of another type.
std::optional<QString> textMember(const Json& object, const char* name)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw std::invalid_argument("not text");
    QString text = QString::fromStdString(it->get<std::string>());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

}  // namespace

QString errorResponseMessage(const HttpClientException::Response& response)
{
    if (!response.body)
        return statusTextOrFallback(response);
    const Json& body = *response.body;
    if (body.is_object()) {
        // A member of the wrong type throws and ends the search: {"message": 5, "error":
        // {"message": "Full"}} gives the status text, not Full. An empty message only moves the
        // search on, so {"message": "", "error": {"message": "Full"}} gives Full.
        try {
            if (auto message = textMember(body, "message"))
                return *message;
            const auto error = body.find("error");
            if (error != body.end() && !error->is_null()) {
                if (!error->is_object())
                    throw std::invalid_argument("error is not an object");
                if (auto message = textMember(*error, "message"))
                    return *message;
            }
        } catch (const std::exception&) {
        }
        return statusTextOrFallback(response);
    }
    // Arrays, numbers and booleans carry no usable message and end at the status text, as does an
    // empty string.
    if (body.is_string()) {
        QString text = QString::fromStdString(body.get<std::string>());
        if (!text.isEmpty())
            return text;
    }
    return statusTextOrFallback(response);
}

// Builds the exception without throwing it, so that it can travel inside HttpClientException.
std::exception_ptr mapToException(Kind kind, const QString& clientMessage,
                                  const std::optional<HttpClientException::Response>& response)
{
    switch (kind) {
    case Kind::ConnectionTimeout:
    case Kind::SendTimeout:
    case Kind::ReceiveTimeout:
        return std::make_exception_ptr(
            NetworkException(QString::fromLatin1(kTimeoutMessage), QStringLiteral("TIMEOUT")));
    case Kind::BadResponse: {
        // Without a response, an empty one lets errorResponseMessage reach its fallback text, and
        // the status code stays nullopt instead of a made-up number. It must live as long as r,
        // which may refer to it.
        const HttpClientException::Response empty;
        const auto& r = response ? *response : empty;
        return std::make_exception_ptr(
            ServerException(errorResponseMessage(r), std::nullopt, response ? std::optional<int>(r.statusCode) : std::nullopt));
    }
    case Kind::Cancel:
        return std::make_exception_ptr(
            NetworkException(QString::fromLatin1(kCancelledMessage), QStringLiteral("CANCELLED")));
    case Kind::ConnectionError:
        return std::make_exception_ptr(
            NetworkException(QString::fromLatin1(kNoInternetMessage), QStringLiteral("NO_INTERNET")));
    case Kind::BadCertificate:
    case Kind::Unknown:
        break;
    }
    return std::make_exception_ptr(NetworkException(QStringLiteral("Network error: ") + clientMessage));
}

HttpClientException clientError(Kind kind, const QString& clientMessage,
                                std::optional<HttpClientException::Response> response)
{
    // The conversion reads response, so it has to run before the move in the next statement.
    auto converted = mapToException(kind, clientMessage, response);
    return HttpClientException(kind, clientMessage, std::move(response), converted);
}

Kind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return Kind::ConnectionError;
    // Qt's timeout does not say which phase was running, so it counts as a receive timeout; limits
    // kept by HttpStream are reported through m_timedOut with their own kind.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return Kind::ReceiveTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return Kind::BadCertificate;
    // HttpStream::failFromReply replaces this kind with Unknown, since it has already recognised a
    // requested cancel by its flag.
    case QNetworkReply::OperationCanceledError:
        return Kind::Cancel;
    // RemoteHostClosedError and the protocol errors end here, for example; their wording from
    // describe() still reaches the message.
    default:
        return Kind::Unknown;
    }
}

QString describe(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("Connection refused");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("The server closed the connection");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("Host not found");
    case QNetworkReply::TimeoutError: return QStringLiteral("Timed out");
    case QNetworkReply::OperationCanceledError: return QStringLiteral("Cancelled");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("The secure connection could not be established");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return QStringLiteral("The network is not available");
    case QNetworkReply::TooManyRedirectsError: return QStringLiteral("Too many redirects");
    case QNetworkReply::InsecureRedirectError: return QStringLiteral("Redirect to an insecure address refused");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError: return QStringLiteral("The proxy failed");
    case QNetworkReply::ProtocolUnknownError: return QStringLiteral("Unsupported address scheme");
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure: return QStringLiteral("The server's answer could not be read");
    // An unlisted error keeps its number: UnknownNetworkError, which is 99, gives "Network failure
    // 99".
    default: return QStringLiteral("Network failure %1").arg(int(error));
    }
}

Json decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    if (body.isEmpty())
        return nullptr;
    const QByteArray type = contentType.toLower();
    // This test comes first and matches a part of the type, so application/problem+json and
    // text/json are parsed too.
    if (type.contains("json")) {
        // The last argument turns off parse exceptions; broken JSON comes back as a discarded
        // value and is kept as text.
        Json parsed = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
        if (!parsed.is_discarded())
            return parsed;
        return QString::fromUtf8(body).toStdString();
    }
    // A missing content type counts as text, and image/svg+xml does through its xml part;
    // image/png yields null.
    const bool textual = type.isEmpty() || type.startsWith("text/") || type.contains("xml")
                         || type.contains("javascript") || type.contains("x-www-form-urlencoded");
    // Through QString so that invalid UTF-8 cannot make the value unprintable.
    if (textual)
        return QString::fromUtf8(body).toStdString();
    return nullptr;
}

}  // namespace zarn::http_errors
