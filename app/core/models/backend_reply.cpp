/*
 * Unwraps backend replies by reference, so a record returned here lives only as long as the
 * response or body passed in. The rest builds safe path segments and turns client failures into a
 * status check or text.
 */
#include "backend_reply.h"

#include "wire_record.h"

#include <QUrl>

namespace zarn::backend_reply {

const Json& requireBody(const HttpResponse& response)
{
    if (response.data.is_null())
        throw AppException(QStringLiteral("The server sent an empty reply"));
    return response.data;
}

const Json& singleRecord(const Json& body)
{
    // {"data": {"id": 1}} gives the inner object; {"data": [1]} or {"data": null} gives the whole
    // body, where looseRecord would throw instead.
    if (body.is_object()) {
        const auto data = body.find("data");
        if (data != body.end() && data->is_object())
            return *data;
    }
    return body;
}

const Json& looseRecord(const Json& body)
{
    if (body.is_object()) {
        const auto data = body.find("data");
        if (data != body.end())
            return wire::requireObject(*data, "The reply's \"data\"");
    }
    return body;
}

QString segment(const QString& id)
{
    // No encoding keeps these from addressing another resource (the URL layer decodes "%2E" back).
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        throw AppException(QStringLiteral("Invalid identifier \"%1\"").arg(id));
    // "a/b" becomes "a%2Fb" and stays one segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

bool isNotFound(const HttpClientException& error) { return error.response() && error.response()->statusCode == 404; }

QString errorText(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const HttpClientException& e) {
        return e.converted() ? exceptionText(e.converted()) : e.message();
    } catch (...) {
    }
    // Reached for a null pointer and for exceptions other than HttpClientException, which the
    // empty handler above lets through.
    return exceptionText(error);
}

}  // namespace zarn::backend_reply
