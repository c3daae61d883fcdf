/*
 * Runs backend tests one after another, gathers their lines into one list and closes it with a
 * summary; a test that throws does not stop those after it.
 */
#include "backend_test_runner.h"

#include "backend_tests.h"
#include "core/errors/exceptions.h"

namespace zarn {

QCoro::Task<QStringList> BackendTestRunner::runAllTests()
{
    std::vector<std::unique_ptr<BaseBackendTest>> tests;
    tests.push_back(std::make_unique<OrganizationBackendTest>());
    tests.push_back(std::make_unique<EmployeesBackendTest>());
    tests.push_back(std::make_unique<ProjectsBackendTest>());
    tests.push_back(std::make_unique<TasksBackendTest>());
    QStringList result = co_await runTests(std::move(tests));
    co_return result;
}

// The vector is taken by value, so the coroutine owns the tests and they stay alive across each
// await.
QCoro::Task<QStringList> BackendTestRunner::runTests(std::vector<std::unique_ptr<BaseBackendTest>> tests)
{
    QStringList result;
    for (const std::unique_ptr<BaseBackendTest>& test : tests) {
        std::exception_ptr failure;
        try {
            co_await test->run();
        } catch (...) {
            failure = std::current_exception();
        }
        // The lines that a throwing test had logged before its failure are not added.
        if (failure)
            result << QStringLiteral("FATAL ERROR in ") + test->typeName() + QStringLiteral(": ") + exceptionText(failure);
        else
            result << test->logs();
    }
    result << QStringLiteral("\n\n") + BaseBackendTest::rule();
    result << QStringLiteral("📋 Test Summary");
    result << BaseBackendTest::rule();
    result << QStringLiteral("Total test classes executed: %1").arg(tests.size());
    // The size is taken before this line is appended: 20 lines from the tests plus the four
    // summary lines above give 24.
    result << QStringLiteral("Total log entries: %1").arg(result.size());
    co_return result;
}

}  // namespace zarn
