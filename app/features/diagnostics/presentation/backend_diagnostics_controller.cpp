/*
 * Runs the backend smoke tests and the update feed check for the page, one at a time, and puts
 * their output into the log model. A start is refused while m_busy is set; otherwise it sets the
 * flag, launches a detached coroutine and returns at once. The coroutine holds the controller
 * through a QPointer, because the page may be destroyed while a request is pending. Whatever the
 * outcome, a controller that still exists gets its busy flag cleared at the end.
 */
#include "backend_diagnostics_controller.h"

#include "core/errors/exceptions.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/utils/fire_and_forget.h"
#include "features/diagnostics/data/backend_test.h"
#include "features/diagnostics/data/backend_test_runner.h"
#include "features/diagnostics/data/backend_tests.h"
#include "features/diagnostics/data/update_feed_check.h"

#include <QPointer>

namespace zarn {

namespace {

// Passed on as a factory, so the service lookup in T's default argument happens when the factory
// is called, not when the button is pressed.
template <typename T>
std::unique_ptr<BaseBackendTest> make()
{
    return std::make_unique<T>();
}

}  // namespace

// The log model is a child of the controller and is deleted with it.
BackendDiagnosticsController::BackendDiagnosticsController(QObject* parent)
    : QObject(parent), m_logs(new DiagnosticsLogModel(this))
{
}

BackendDiagnosticsController::~BackendDiagnosticsController() = default;

void BackendDiagnosticsController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

// The signal follows the append, so a view that scrolls to the end on it finds the new row already
// there.
void BackendDiagnosticsController::writeLine(const QString& message)
{
    m_logs->append({diagnosticsTimestamp() + QStringLiteral(": ") + message});
    Q_EMIT lineWritten();
}

void BackendDiagnosticsController::testGetOrg()
{
    runTest(QStringLiteral("Testing Organization Service..."), make<OrganizationBackendTest>);
}

void BackendDiagnosticsController::testGetEmployees()
{
    runTest(QStringLiteral("Testing Employees Service..."), make<EmployeesBackendTest>);
}

void BackendDiagnosticsController::testGetDepartments()
{
    runTest(QStringLiteral("Testing Employees Service (Departments)..."), make<EmployeesBackendTest>);
}

void BackendDiagnosticsController::testGetTeams()
{
    runTest(QStringLiteral("Testing Employees Service (Teams)..."), make<EmployeesBackendTest>);
}

void BackendDiagnosticsController::testGetProjectCategories()
{
    runTest(QStringLiteral("Testing Projects Service..."), make<ProjectsBackendTest>);
}

void BackendDiagnosticsController::testGetProjectTypes()
{
    runTest(QStringLiteral("Testing Project Types..."), make<ProjectsBackendTest>);
}

void BackendDiagnosticsController::testGetProjects()
{
    runTest(QStringLiteral("Testing Projects Service (Projects)..."), make<ProjectsBackendTest>);
}

void BackendDiagnosticsController::testGetTasks()
{
    runTest(QStringLiteral("Testing Tasks Service..."), make<TasksBackendTest>);
}

// Shared path of the single tests: the announcement is written at once, while the test's own log
// is added in one block after it has finished.
void BackendDiagnosticsController::runTest(const QString& announcement, TestFactory makeTest)
{
    if (m_busy)
        return;
    setBusy(true);
    writeLine(announcement);
    // The lambda captures nothing, since its closure is gone once this statement ends. Parameters
    // are moved into the coroutine's frame and stay valid across the co_await.
    fireAndForget([](QPointer<BackendDiagnosticsController> self, TestFactory makeTest) -> QCoro::Task<> {
        std::unique_ptr<BaseBackendTest> test;
        std::exception_ptr failure;
        try {
            // Created inside the try, so a missing service becomes an "Error: " line like a
            // failure of the test itself.
            test = makeTest();
            co_await test->run();
        } catch (...) {
            failure = std::current_exception();
        }
        // The controller was destroyed during the wait; its log went with it.
        if (!self)
            co_return;
        // An exception while logging is swallowed so that the busy flag is still cleared; left
        // set, it would refuse further runs.
        try {
            if (failure)
                self->writeLine(QStringLiteral("Error: ") + exceptionText(failure));
            else
                self->m_logs->append(test->logs());
        } catch (...) {
        }
        self->setBusy(false);
    }(QPointer(this), std::move(makeTest)));
}

void BackendDiagnosticsController::testAllServices()
{
    if (m_busy)
        return;
    setBusy(true);
    writeLine(QStringLiteral("Running all backend tests...\n"));
    fireAndForget([](QPointer<BackendDiagnosticsController> self) -> QCoro::Task<> {
        QStringList result;
        std::exception_ptr failure;
        try {
            // The returned lines enter the log together, so nothing but the announcement shows
            // while the tests run.
            result = co_await BackendTestRunner::runAllTests();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        try {
            if (failure)
                self->writeLine(QStringLiteral("Error running tests: ") + exceptionText(failure));
            else
                self->m_logs->append(result);
        } catch (...) {
        }
        self->setBusy(false);
    }(QPointer(this)));
}

void BackendDiagnosticsController::testCheckUpdateFeed()
{
    if (m_busy)
        return;
    setBusy(true);
    UpdateFeedCheck::Dependencies dependencies;
    // Both services are looked up when the check calls these functions, inside its own try block,
    // so a missing one is reported as a line.
    dependencies.backendUrl = [] { return serviceLocator().get<SettingsService>().zarnBackendUrl(); };
    dependencies.backendApiKey = [] { return serviceLocator().get<SecureStorageService>().getZarnApiKey(); };
    fireAndForget([](QPointer<BackendDiagnosticsController> self, UpdateFeedCheck::Dependencies dependencies) -> QCoro::Task<> {
        // Lines appear as the check writes them. If the page goes, the check runs on and its
        // remaining lines are dropped.
        const UpdateFeedCheck::LineWriter write = [self](const QString& line) {
            if (self)
                self->writeLine(line);
        };
        QCoro::Task<> check = UpdateFeedCheck::run(std::move(dependencies), write);
        co_await std::move(check);
        if (self)
            self->setBusy(false);
    }(QPointer(this), std::move(dependencies)));
}

}  // namespace zarn
