/*
 * Builds PowerShell requests and string literals for the printer and security managers, and the
 * exception they throw when a script fails; starting the process is left to their runner.
 */
#include "power_shell.h"

namespace zarn {

ManagerFailure::ManagerFailure(const QString& message)
    : std::runtime_error((QStringLiteral("Exception: ") + message).toStdString())
{
}

ProcessRequest PowerShell::request(const QString& script)
{
    ProcessRequest request;
    request.program = QStringLiteral("powershell");
    request.arguments = QStringList{QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-Command"), script};
    return request;
}

QString PowerShell::quoted(const QString& text)
{
    QString literal;
    literal.reserve(text.size() + 2);
    literal += QLatin1Char('\'');
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // The same character is written twice: O'Brien becomes 'O''Brien', and empty text becomes
        // ''.
        if (code == u'\'' || (code >= 0x2018 && code <= 0x201B))
            literal += c;
        literal += c;
    }
    literal += QLatin1Char('\'');
    return literal;
}

}  // namespace zarn
