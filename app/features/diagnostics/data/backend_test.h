#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>

namespace zarn {

// Local date and time without a zone, "2025-03-01T14:05:09.123", with three more digits when the
// microseconds are not zero ("2025-03-01T14:05:09.123456").
QString diagnosticsTimestamp(std::chrono::system_clock::time_point at = std::chrono::system_clock::now());

// One smoke test of a backend service: calls the service's read operations in a fixed order and
// writes timestamped lines. A failing call becomes an error line and the test goes on; one object
// serves one run.
class BaseBackendTest {
public:
    // A rule of 41 heavy horizontal lines, as the section headings and the summary draw it.
    static QString rule();

    virtual ~BaseBackendTest() = default;

    virtual QCoro::Task<> run() = 0;
    // The class's name as a failure line shows it ("TasksBackendTest").
    virtual QString typeName() const = 0;

    // Every line written so far; only grows.
    const QStringList& logs() const { return m_logs; }

protected:
    void log(const QString& message);
    void logSuccess(const QString& message);
    void logError(const QString& message);
    void logSection(const QString& title);

private:
    QStringList m_logs;
};

}  // namespace zarn
