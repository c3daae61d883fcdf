/*
 * Builds the exceptions' printable text and recovers text from an arbitrary caught object. The
 * what() bytes are stored at construction, so the returned pointer stays valid as long as the
 * exception is unchanged.
 */
#include "exceptions.h"

#include "failure.h"

#include <string>

namespace zarn {

AppException::AppException(QString message, std::optional<QString> code)
    : m_message(std::move(message)), m_code(std::move(code))
{
    refreshWhat();
}

QString AppException::toString() const { return bracketedText(m_message, m_code, std::nullopt); }

ServerException::ServerException(QString message, std::optional<QString> code, std::optional<int> statusCode)
    : AppException(std::move(message), std::move(code)), m_statusCode(statusCode)
{
    // The base constructor ran before this class's toString() was in effect, so its text lacked
    // the status. Rebuilt here, "Down" with status 503 reads "[503] Down".
    refreshWhat();
}

QString ServerException::toString() const { return bracketedText(message(), code(), m_statusCode); }

HttpClientException::HttpClientException(Kind kind, QString message, std::optional<Response> response,
                                         std::exception_ptr converted)
    : m_kind(kind), m_message(std::move(message)), m_response(std::move(response)), m_converted(converted),
      m_what(m_message.toUtf8())
{
}

QString exceptionText(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("Unknown error");
    // AppException must be caught before std::exception, its base, or that clause would take it
    // first.
    try {
        std::rethrow_exception(error);
    } catch (const AppException& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (const QString& e) {
        return e;
    } catch (const char* e) {
        return QString::fromUtf8(e);
    } catch (const std::string& e) {
        return QString::fromStdString(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

}  // namespace zarn
