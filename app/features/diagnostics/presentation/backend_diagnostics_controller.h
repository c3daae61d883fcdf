#pragma once

#include "diagnostics_log_model.h"

#include <QObject>
#include <QQmlEngine>
#include <functional>
#include <memory>

namespace zarn {

class BaseBackendTest;

// The backend diagnostics page's state: its log and whether a run is going. One run at a time; the
// log lives as long as the page, and a run that ends after the page went writes nothing.
class BackendDiagnosticsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zarn::DiagnosticsLogModel* logs READ logs CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    explicit BackendDiagnosticsController(QObject* parent = nullptr);
    ~BackendDiagnosticsController() override;

    DiagnosticsLogModel* logs() const { return m_logs; }
    bool busy() const { return m_busy; }

    // One smoke test each; the employees and projects buttons run their whole test and differ only
    // in the line that announces it.
    Q_INVOKABLE void testGetOrg();
    Q_INVOKABLE void testGetEmployees();
    Q_INVOKABLE void testGetDepartments();
    Q_INVOKABLE void testGetTeams();
    Q_INVOKABLE void testGetProjectCategories();
    Q_INVOKABLE void testGetProjectTypes();
    Q_INVOKABLE void testGetProjects();
    Q_INVOKABLE void testGetTasks();
    // The four tests and their summary.
    Q_INVOKABLE void testAllServices();
    Q_INVOKABLE void testCheckUpdateFeed();
    // Empties the log at once, also during a run (whose later lines then start the new log).
    Q_INVOKABLE void clearLogs() { m_logs->clear(); }

Q_SIGNALS:
    void busyChanged();
    // A line the page wrote itself (not a test's): the view follows it to the end.
    void lineWritten();

private:
    using TestFactory = std::function<std::unique_ptr<BaseBackendTest>()>;

    void runTest(const QString& announcement, TestFactory makeTest);
    // Timestamp, ": ", message as one entry.
    void writeLine(const QString& message);
    void setBusy(bool busy);

    DiagnosticsLogModel* m_logs;
    bool m_busy = false;
};

}  // namespace zarn
