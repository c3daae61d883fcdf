/*
 * Collects a test's output as timestamped lines: the success, error and section helpers add their
 * decoration and pass through log(), which appends to the object's list.
 */
#include "backend_test.h"

#include <QDateTime>

namespace zarn {

QString diagnosticsTimestamp(std::chrono::system_clock::time_point at)
{
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
    // Floor division, so that an instant before 1970 still gets its own milliseconds.
    qint64 millis = micros / 1000;
    // C++ division truncates toward zero: -1500 µs gives -1 ms and rest -500, which the correction
    // turns into -2 ms and 500 µs.
    qint64 rest = micros % 1000;
    if (rest < 0) {
        rest += 1000;
        --millis;
    }
    QString text = QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Padded to three digits, so a rest of 7 adds "007" and keeps its place value.
    if (rest != 0)
        text += QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
    return text;
}

QString BaseBackendTest::rule() { return QString(41, QChar(0x2501)); }

void BaseBackendTest::log(const QString& message) { m_logs << diagnosticsTimestamp() + QStringLiteral(": ") + message; }

void BaseBackendTest::logSuccess(const QString& message) { log(QStringLiteral("✅ Success: ") + message); }

void BaseBackendTest::logError(const QString& message) { log(QStringLiteral("❌ Error: ") + message); }

void BaseBackendTest::logSection(const QString& title)
{
    // The line break lies inside the entry, after the timestamp, so a heading is three entries in
    // the log.
    log(QLatin1Char('\n') + rule());
    log(QStringLiteral("📊 ") + title);
    log(rule() + QLatin1Char('\n'));
}

}  // namespace zarn
