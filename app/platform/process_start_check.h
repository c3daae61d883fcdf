#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <optional>

namespace zarn {

// Why a child of `program` started in `workingDirectory` (empty: the current folder) with
// `environment` (none: this process's) cannot start, in QProcess's words; empty when it may. Asked
// before a start because Qt 6.4's QProcess keeps a pipe descriptor for good after every failed start,
// and a long session that starts a missing program again and again would run out of them.
QString startFailure(const QString& program, const QString& workingDirectory,
                     const std::optional<QProcessEnvironment>& environment = std::nullopt);

}  // namespace zarn
