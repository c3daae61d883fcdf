/*
 * Calls the read operations of four backend services one by one and logs a count and a few sample
 * items for each. Every section has its own try block, so a failing call leaves an error line and
 * the next section still runs. The helpers at the top even out absent values, missing page
 * contents and short lists, so the sections can log what they receive without checking it first.
 * Each run() is a coroutine that uses its object's service and log across awaits, so the object
 * must outlive the task.
 */
#include "backend_tests.h"

#include "core/models/backend_reply.h"

namespace zarn {

namespace {

// The caught failure as an error line shows it.
QString failureText() { return backend_reply::errorText(std::current_exception()); }

// A value in its plain text form; absent prints as null.
template <typename V>
QString text(const V& value)
{
    // Lets the sections print optional fields without testing them; a backend that leaves out a
    // field does not break the line.
    return wire::detail::valueText(value);
}

// Counts the items in this one page; a page without content counts as 0. A result above 0
// therefore proves that content() is present, which the task sections rely on before they take the
// first item.
template <typename T>
qsizetype countOf(const HateoasResponse<T>& page)
{
    return page.content() ? page.content()->size() : 0;
}

template <typename T>
QList<T> firstOf(const QList<T>& items, qsizetype n)
{
    // mid() stops at the end of the list, so asking for 3 of 2 items gives 2.
    return items.mid(0, n);
}

template <typename T>
QList<T> firstOf(const HateoasResponse<T>& page, qsizetype n)
{
    // An absent content yields an empty list, so a loop over the result simply does not run.
    return page.content() ? page.content()->mid(0, n) : QList<T>();
}

// Serves departments and teams alike: any type with name, organizationId and enabled fits. The
// name is joined directly and the other two go through text(), so those may be absent.
template <typename Unit>
QString unitLine(const Unit& unit)
{
    return QStringLiteral("  - ") + unit.name + QStringLiteral(" (Org: ") + text(unit.organizationId) +
           QStringLiteral(", Enabled: ") + text(unit.enabled) + QLatin1Char(')');
}

}  // namespace

// Three independent calls; none uses the result of another, so one failing does not affect the
// rest.
QCoro::Task<> OrganizationBackendTest::run()
{
    logSection(QStringLiteral("Organization Service Tests"));

    log(QStringLiteral("Testing getOrganization..."));
    try {
        const OrganizationDto organization = co_await m_service.getOrganization();
        logSuccess(QStringLiteral("Got organization: ") + text(organization.name));
        log(QStringLiteral("  - ID: ") + text(organization.id));
    } catch (...) {
        // failureText() reads the exception being handled, so it has to be called inside the catch
        // block.
        logError(QStringLiteral("getOrganization failed: ") + failureText());
    }

    // The leading line break comes after the timestamp, within the same entry, and sets the
    // section apart from the one above.
    log(QStringLiteral("\nTesting getOrganizationValues..."));
    try {
        const HateoasResponse<OrganizationValueDto> values = co_await m_service.getOrganizationValues();
        logSuccess(QStringLiteral("Got %1 organization values").arg(countOf(values)));
        // The count above covers the whole page, while at most three items are listed: 8 values
        // give "Got 8" and three lines.
        for (const OrganizationValueDto& value : firstOf(values, 3))
            log(QStringLiteral("  - ") + value.toString() + QLatin1Char(' '));
    } catch (...) {
        logError(QStringLiteral("getOrganizationValues failed: ") + failureText());
    }

    log(QStringLiteral("\nTesting getPinnedDocuments..."));
    try {
        const HateoasResponse<OrganizationPinnedDocumentDto> documents = co_await m_service.getPinnedDocuments();
        logSuccess(QStringLiteral("Got %1 pinned documents").arg(countOf(documents)));
        for (const OrganizationPinnedDocumentDto& document : firstOf(documents, 3))
            log(QStringLiteral("  - ") + document.toString());
    } catch (...) {
        logError(QStringLiteral("getPinnedDocuments failed: ") + failureText());
    }
}

// These services return plain lists instead of pages, so size() is used directly and firstOf()
// resolves to its list overload.
QCoro::Task<> EmployeesBackendTest::run()
{
    logSection(QStringLiteral("Employees Service Tests"));

    log(QStringLiteral("Testing getEmployees..."));
    try {
        const QList<EmployeeDto> employees = co_await m_service.getEmployees();
        logSuccess(QStringLiteral("Got %1 employees").arg(employees.size()));
        // Each name part goes through text() on its own, so an employee without a last name still
        // gets a line, with null in that place.
        for (const EmployeeDto& employee : firstOf(employees, 3))
            log(QStringLiteral("  - ") + text(employee.firstName) + QLatin1Char(' ') + text(employee.lastName) +
                QStringLiteral(" (") + text(employee.email) + QLatin1Char(')'));
    } catch (...) {
        logError(QStringLiteral("getEmployees failed: ") + failureText());
    }

    log(QStringLiteral("\nTesting getDepartments..."));
    try {
        const QList<DepartmentDto> departments = co_await m_service.getDepartments();
        logSuccess(QStringLiteral("Got %1 departments").arg(departments.size()));
        // Departments and teams list up to five items, against three for employees.
        for (const DepartmentDto& department : firstOf(departments, 5))
            log(unitLine(department));
    } catch (...) {
        logError(QStringLiteral("getDepartments failed: ") + failureText());
    }

    log(QStringLiteral("\nTesting getTeams..."));
    try {
        const QList<TeamDto> teams = co_await m_service.getTeams();
        logSuccess(QStringLiteral("Got %1 teams").arg(teams.size()));
        for (const TeamDto& team : firstOf(teams, 5))
            log(unitLine(team));
    } catch (...) {
        logError(QStringLiteral("getTeams failed: ") + failureText());
    }
}

// Four independent calls. The first three pass 10 to the service, and the counts logged are those
// of the page that came back.
QCoro::Task<> ProjectsBackendTest::run()
{
    logSection(QStringLiteral("Projects Service Tests"));
    // Stands for an absent first argument in the calls below that take an optional text there.
    const std::optional<QString> none;

    log(QStringLiteral("Testing getProjectCategories..."));
    try {
        const HateoasResponse<ProjectCategoryDto> categories = co_await m_service.getProjectCategories(10);
        logSuccess(QStringLiteral("Got %1 project categories").arg(countOf(categories)));
        // Every category of the page, not only the first few.
        for (const ProjectCategoryDto& category : firstOf(categories, countOf(categories)))
            log(QStringLiteral("  - ") + text(category.title) + QStringLiteral(" (ID: ") + category.id + QLatin1Char(')'));
    } catch (...) {
        logError(QStringLiteral("getProjectCategories failed: ") + failureText());
    }

    log(QStringLiteral("\nTesting getProjectTypes..."));
    try {
        const HateoasResponse<ProjectTypeDto> types = co_await m_service.getProjectTypes(none, 10);
        logSuccess(QStringLiteral("Got %1 project types").arg(countOf(types)));
        // A type without a parent prints "None" here, chosen by value_or, where text() would have
        // printed null.
        for (const ProjectTypeDto& type : firstOf(types, 5))
            log(QStringLiteral("  - ") + type.title + QStringLiteral(" (Parent: ") +
                type.parentId.value_or(QStringLiteral("None")) + QLatin1Char(')'));
    } catch (...) {
        logError(QStringLiteral("getProjectTypes failed: ") + failureText());
    }

    log(QStringLiteral("\nTesting getProjects..."));
    try {
        const HateoasResponse<ProjectDto> projects = co_await m_service.getProjects(none, 10);
        logSuccess(QStringLiteral("Got %1 projects").arg(countOf(projects)));
        for (const ProjectDto& project : firstOf(projects, 5))
            log(QStringLiteral("  - ") + project.title + QStringLiteral(" (ID: ") + project.id + QLatin1Char(')'));
    } catch (...) {
        logError(QStringLiteral("getProjects failed: ") + failureText());
    }

    log(QStringLiteral("\nTesting getProjectRoles..."));
    try {
        const HateoasResponse<ProjectRoleDto> roles = co_await m_service.getProjectRoles();
        logSuccess(QStringLiteral("Got %1 project roles").arg(countOf(roles)));
        for (const ProjectRoleDto& role : firstOf(roles, 3))
            log(QStringLiteral("  - ") + role.title);
    } catch (...) {
        logError(QStringLiteral("getProjectRoles failed: ") + failureText());
    }
}

// The lookup by ID depends on the first getTasks call, while comments and activities each fetch a
// task list of their own. A failure of that first call therefore costs only the lookup.
QCoro::Task<> TasksBackendTest::run()
{
    logSection(QStringLiteral("Tasks Service Tests"));
    const std::optional<QString> none;

    log(QStringLiteral("Testing getTasks..."));
    // Declared outside the try block so that the task outlives the page it is copied from. It
    // stays empty when the call fails or returns no tasks.
    std::optional<TaskDto> first;
    try {
        const HateoasResponse<TaskDto> tasks = co_await m_service.getTasks(none, 10);
        logSuccess(QStringLiteral("Got %1 tasks").arg(countOf(tasks)));
        for (const TaskDto& task : firstOf(tasks, 5))
            log(QStringLiteral("  - ") + task.title + QStringLiteral(" (Status: ") + text(task.status) + QLatin1Char(')'));
        // Guards first(), which must not be called on an empty list.
        if (countOf(tasks) > 0)
            first = tasks.content()->first();
    } catch (...) {
        logError(QStringLiteral("getTasks failed: ") + failureText());
    }
    // Without a task there is no ID to ask for, so the section is left out entirely, its "Testing"
    // line included.
    if (first) {
        log(QStringLiteral("\nTesting getTaskById..."));
        try {
            const TaskDto task = co_await m_service.getTaskById(first->id);
            logSuccess(QStringLiteral("Got task: ") + task.title);
            // Absent description and priority show as "N/A", but an empty text that is present is
            // printed as it is. The status goes through text() and would show null.
            log(QStringLiteral("  - Description: ") + task.description.value_or(QStringLiteral("N/A")));
            log(QStringLiteral("  - Priority: ") + task.priority.value_or(QStringLiteral("N/A")));
            log(QStringLiteral("  - Status: ") + text(task.status));
        } catch (...) {
            logError(QStringLiteral("getTaskById failed: ") + failureText());
        }
    }

    log(QStringLiteral("\nTesting getTaskComments..."));
    try {
        // Either of the two awaits in this block can fail, and both are reported as
        // "getTaskComments failed"; the error text tells them apart.
        const HateoasResponse<TaskDto> tasks = co_await m_service.getTasks(none, 5);
        // With no tasks, the "Testing" line stands alone, followed by neither a success nor an
        // error.
        if (countOf(tasks) > 0) {
            const TaskDto task = tasks.content()->first();
            const HateoasResponse<TaskCommentDto> comments = co_await m_service.getTaskComments(task.id);
            // The title is appended after arg() has run, so a title such as "Reach %1" keeps its
            // percent sign and digit.
            logSuccess(QStringLiteral("Got %1 comments for task ").arg(countOf(comments)) + task.title);
            for (const TaskCommentDto& comment : firstOf(comments, 3))
                log(QStringLiteral("  - ") + comment.content);
        }
    } catch (...) {
        logError(QStringLiteral("getTaskComments failed: ") + failureText());
    }

    log(QStringLiteral("\nTesting getTaskActivities..."));
    try {
        // Asks for the tasks again instead of reusing the list from the comments section, which is
        // local to that try block and may never have arrived.
        const HateoasResponse<TaskDto> tasks = co_await m_service.getTasks(none, 5);
        if (countOf(tasks) > 0) {
            // Only the first task is examined, so a count of 0 activities says nothing about the
            // other tasks of the page.
            const TaskDto task = tasks.content()->first();
            const HateoasResponse<TaskActivityDto> activities = co_await m_service.getTaskActivities(task.id);
            logSuccess(QStringLiteral("Got %1 activities for task ").arg(countOf(activities)) + task.title);
            for (const TaskActivityDto& activity : firstOf(activities, 3))
                log(QStringLiteral("  - ") + activity.toString() + QLatin1Char(' '));
        }
    } catch (...) {
        logError(QStringLiteral("getTaskActivities failed: ") + failureText());
    }
}

}  // namespace zarn
