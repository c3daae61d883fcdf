#pragma once

#include "../errors/exceptions.h"
#include "../json.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <optional>

namespace zarn {

// The error stage: what a client error becomes for the rest of the system.
namespace http_errors {

inline constexpr const char* kTimeoutMessage = "Connection timeout. Please check your internet connection.";
inline constexpr const char* kCancelledMessage = "Request cancelled";
inline constexpr const char* kNoInternetMessage = "No internet connection. Please check your network.";
inline constexpr const char* kServerErrorFallback = "Server error occurred";

// The message of an error response: the body's "message", then its "error" object's "message", then
// the text body, then the status text, then "Server error occurred".
QString errorResponseMessage(const HttpClientException::Response& response);

// The project exception for a client error of this kind.
std::exception_ptr mapToException(HttpClientException::Kind kind, const QString& clientMessage,
                                   const std::optional<HttpClientException::Response>& response);

// The client error as the error stage hands it on: same kind, the response kept, the project
// exception inside.
HttpClientException clientError(HttpClientException::Kind kind, const QString& clientMessage,
                                std::optional<HttpClientException::Response> response = {});

// How a transport failure of the network layer is classified, and our own words for it (Qt's error
// strings carry the full URL, keys and all, so they are never used).
HttpClientException::Kind kindOf(QNetworkReply::NetworkError error);
QString describe(QNetworkReply::NetworkError error);

// JSON when the content type says so (text when it does not parse), text for textual types, nothing
// for an empty or binary body.
Json decodeBody(const QByteArray& body, const QByteArray& contentType);

}  // namespace http_errors

}  // namespace zarn
