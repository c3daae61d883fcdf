/*
 * Fetches the organization's people, teams and departments with one GET each and parses every
 * reply through the same array reader, which differs only in record type and in the word used in
 * its error text.
 */
#include "employees_service.h"

#include "core/models/backend_reply.h"

namespace zarn {

namespace {

template <typename R>
QList<R> readArray(const HttpResponse& response, const char* what)
{
    const Json& body = backend_reply::requireBody(response);
    // Looping over a JSON object would visit its member values, so the kind is settled before the
    // loop.
    if (!body.is_array())
        throw wire::WireFormatError(QStringLiteral("The %1 reply must be a JSON array, got %2")
                                        .arg(QLatin1String(what), QString::fromUtf8(body.type_name())));
    QList<R> list;
    list.reserve(static_cast<qsizetype>(body.size()));
    for (const Json& element : body)
        list.push_back(R::fromJson(element));
    return list;
}

}  // namespace

QCoro::Task<QList<EmployeeDto>> EmployeesService::getEmployees()
{
    // Kept as a local so the body stays alive while readArray walks it.
    const HttpResponse response = co_await m_http.client().get(QLatin1String(kEmployeesPath));
    co_return readArray<EmployeeDto>(response, "employees");
}

QCoro::Task<QList<TeamDto>> EmployeesService::getTeams()
{
    const HttpResponse response = co_await m_http.client().get(QLatin1String(kTeamsPath));
    co_return readArray<TeamDto>(response, "teams");
}

QCoro::Task<QList<DepartmentDto>> EmployeesService::getDepartments()
{
    const HttpResponse response = co_await m_http.client().get(QLatin1String(kDepartmentsPath));
    co_return readArray<DepartmentDto>(response, "departments");
}

}  // namespace zarn
