#pragma once

#include "backend_test.h"

#include <QCoroTask>
#include <QStringList>
#include <memory>
#include <vector>

namespace zarn {

// Runs the four smoke tests in order (organization, employees, projects, tasks) and appends a
// summary.
class BackendTestRunner {
public:
    // Creates the four tests first (a client missing from the registry fails the whole call), then
    // runs them.
    static QCoro::Task<QStringList> runAllTests();
    // Each test's lines in turn, or the one line "FATAL ERROR in <type>: <error>" for a test whose run
    // threw; then the summary, without timestamps.
    static QCoro::Task<QStringList> runTests(std::vector<std::unique_ptr<BaseBackendTest>> tests);
};

}  // namespace zarn
