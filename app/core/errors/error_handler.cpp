/*
 * Turns a caught exception into a Failure value by rethrowing it and letting the catch clauses
 * sort it by type. HTTP client errors take a second step that maps them by kind, while the
 * project's typed exceptions hand their message and code straight across. A null pointer or an
 * unrecognised type ends as an UnknownFailure.
 */
#include "error_handler.h"

#include "exceptions.h"

namespace zarn {

namespace {

Failure fromHttpClientError(const HttpClientException& e)
{
    using Kind = HttpClientException::Kind;
    switch (e.kind()) {
    case Kind::ConnectionTimeout:
    case Kind::SendTimeout:
    case Kind::ReceiveTimeout:
        // The derived failure types add no fields, so converting one to Failure on return loses
        // nothing.
        return NetworkFailure(QStringLiteral("Connection timeout. Please check your internet connection."),
                              QStringLiteral("TIMEOUT"));
    case Kind::BadResponse: {
        std::optional<int> status;
        QString message;
        if (const auto& response = e.response()) {
            status = response->statusCode;
            // The message comes from the JSON body first, then the reason phrase, then a fixed
            // text. A 404 whose body is {"message": "No such chat"} gives "No such chat" with
            // status 404.
            if (response->body && response->body->is_object()) {
                // The type is checked because get<std::string>() throws on a number, null or
                // object.
                const auto it = response->body->find("message");
                if (it != response->body->end() && it->is_string())
                    message = QString::fromStdString(it->get<std::string>());
            }
            if (message.isEmpty())
                message = response->statusMessage;
        }
        if (message.isEmpty())
            message = QStringLiteral("Server error occurred");
        return ServerFailure(message, std::nullopt, status);
    }
    case Kind::Cancel:
        return NetworkFailure(QStringLiteral("Request cancelled"), QStringLiteral("CANCELLED"));
    case Kind::ConnectionError:
        return NetworkFailure(QStringLiteral("No internet connection. Please check your network."),
                              QStringLiteral("NO_INTERNET"));
    case Kind::BadCertificate:
    case Kind::Unknown:
        break;
    }
    return UnknownFailure(e.message().isEmpty() ? QStringLiteral("Unknown error occurred") : e.message());
}

}  // namespace

Failure ErrorHandler::handleException(std::exception_ptr error)
{
    if (!error)
        return UnknownFailure(QStringLiteral("Unknown error occurred"));
    // The client's error comes first: one that the error stage already converted still maps by its kind.
    try {
        std::rethrow_exception(error);
    } catch (const HttpClientException& e) {
        return fromHttpClientError(e);
    } catch (const McpException& e) {
        return McpFailure(e.message(), e.code());
    } catch (const AIException& e) {
        return AIFailure(e.message(), e.code());
    } catch (const ServerException& e) {
        return ServerFailure(e.message(), e.code(), e.statusCode());
    } catch (const NetworkException& e) {
        return NetworkFailure(e.message(), e.code());
    } catch (...) {
        // Standard exceptions, thrown strings and AppException types without a clause above land
        // here, and exceptionText finds their wording.
        return UnknownFailure(exceptionText(std::current_exception()));
    }
}

}  // namespace zarn
