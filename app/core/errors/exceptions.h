#pragma once

#include "../json.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

namespace zarn {

// Base of what the project's own data sources and services throw.
class AppException : public std::exception {
public:
    explicit AppException(QString message, std::optional<QString> code = {});

    const QString& message() const { return m_message; }
    const std::optional<QString>& code() const { return m_code; }
    virtual QString toString() const;
    const char* what() const noexcept override { return m_what.constData(); }

protected:
    void refreshWhat() { m_what = toString().toUtf8(); }

private:
    QString m_message;
    std::optional<QString> m_code;
    QByteArray m_what;
};

class ServerException : public AppException {
public:
    explicit ServerException(QString message, std::optional<QString> code = {}, std::optional<int> statusCode = {});
    const std::optional<int>& statusCode() const { return m_statusCode; }
    QString toString() const override;

private:
    std::optional<int> m_statusCode;
};

class NetworkException : public AppException {
public:
    using AppException::AppException;
};

class McpException : public AppException {
public:
    using AppException::AppException;
};

class AIException : public AppException {
public:
    using AppException::AppException;
};

// The HTTP client's own error, as its error stage raises it. Its kind decides the failure it maps to;
// `converted` may hold the project exception the error stage made of it.
class HttpClientException : public std::exception {
public:
    enum class Kind {
        ConnectionTimeout,
        SendTimeout,
        ReceiveTimeout,
        BadCertificate,
        BadResponse,
        Cancel,
        ConnectionError,
        Unknown,
    };

    struct Response {
        int statusCode = 0;
        QString statusMessage;  // the reason phrase; empty when the server sent none
        std::optional<Json> body;  // the decoded JSON body, when there was one
        QByteArray rawBody;
    };

    HttpClientException(Kind kind, QString message, std::optional<Response> response = {},
                        std::exception_ptr converted = nullptr);

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    const std::optional<Response>& response() const { return m_response; }
    std::exception_ptr converted() const { return m_converted; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_message;
    std::optional<Response> m_response;
    std::exception_ptr m_converted;
    QByteArray m_what;
};

// The environment file could not be used; start-up stops with this.
class EnvironmentException : public std::exception {
public:
    explicit EnvironmentException(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// The text form of any caught object.
QString exceptionText(std::exception_ptr error);

}  // namespace zarn
