/*
 * Predicts from the file system whether a start would fail, without starting anything. The first
 * failing check decides the answer, which holds only for the moment of asking.
 */
#include "process_start_check.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace zarn {

QString startFailure(const QString& program, const QString& workingDirectory,
                     const std::optional<QProcessEnvironment>& environment)
{
    if (program.isEmpty())
        return QStringLiteral("No program defined");
    // Checked before the program, since a relative program path depends on this folder.
    if (!workingDirectory.isEmpty() && !QFileInfo(workingDirectory).isDir())
        return QStringLiteral("chdir: No such file or directory");
    QString path = program;
    if (!program.contains(QLatin1Char('/'))) {
        // Looked up as the child's execvp would, along its own PATH.
        const QString searchPath = (environment ? *environment : QProcessEnvironment::systemEnvironment()).value(QStringLiteral("PATH"));
        path = QStandardPaths::findExecutable(program, searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts));
        return path.isEmpty() ? QStringLiteral("execvp: No such file or directory") : QString();
    }
    // A relative path counts from the child's working folder.
    const QFileInfo file(QDir(workingDirectory.isEmpty() ? QDir::currentPath() : workingDirectory), path);
    // With folder "/srv", "bin/tool" means "/srv/bin/tool"; an absolute path ignores the folder.
    if (!file.exists())
        return QStringLiteral("execvp: No such file or directory");
    // Directories usually carry the execute permission too, so isExecutable alone would let one
    // pass.
    if (!file.isFile() || !file.isExecutable())
        return QStringLiteral("execvp: Permission denied");
    return QString();
}

}  // namespace zarn
