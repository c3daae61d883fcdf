/*
 * Bounds what a tool call may produce and words the outcome. boundedCommand() sets the limits
 * before a command runs; commandResultText() later labels its streams, dropping a split last
 * character through wholeCharacters() and marking the cut with cutNote().
 */
#include "tool_output.h"

#include "core/services/environment_service.h"
#include "core/services/service_locator.h"

namespace zarn {

QString cutNote(const QString& what)
{
    return QStringLiteral("\n[Cut at %1 MB: %2]").arg(kToolOutputLimitBytes / (1024 * 1024)).arg(what);
}

qsizetype wholeCharacters(const QByteArray& bytes, qsizetype limit)
{
    // A negative or too large limit is brought into range, which keeps the indexing below inside
    // the array.
    limit = qBound(qsizetype(0), limit, bytes.size());
    // The last character that starts before the cut: its lead byte, after at most three continuation
    // bytes (10xxxxxx).
    qsizetype lead = limit;
    while (lead > 0 && limit - lead < 3 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0)
        return limit;
    const auto first = static_cast<unsigned char>(bytes[lead - 1]);
    // A byte that cannot lead a sequence counts as one character, so malformed text is not
    // shortened.
    const qsizetype length = first < 0x80 ? 1 : (first >> 5) == 0x6 ? 2 : (first >> 4) == 0xE ? 3 : (first >> 3) == 0x1E ? 4 : 1;
    // For the euro sign E2 82 AC and a limit of 2, lead ends at 1 and length is 3; 0 + 3 exceeds
    // 2, so the result is 0. A limit of 3 returns 3.
    return lead - 1 + length <= limit ? limit : lead - 1;
}

ProcessRequest boundedCommand(ProcessRequest request)
{
    const EnvironmentService& environment = serviceLocator().get<EnvironmentService>();
    // Half a minute applies until the environment is loaded.
    request.timeoutMs = environment.isLoaded() ? environment.mcpServerTimeout() : 30000;
    request.outputLimit = kToolOutputLimitBytes;
    return request;
}

QString commandResultText(const ProcessResult& result)
{
    const QString note = cutNote(QStringLiteral("the rest of this output was left out."));
    // A cut stream may end inside a character.
    const auto decoded = [](const QByteArray& bytes, bool cut) {
        return QString::fromLocal8Bit(cut ? bytes.left(wholeCharacters(bytes, bytes.size())) : bytes);
    };
    const QString out = decoded(result.standardOutput, result.standardOutputCut);
    const QString err = decoded(result.standardError, result.standardErrorCut);
    QString text;
    if (!out.isEmpty())
        text += QStringLiteral("STDOUT:\n") + out + (result.standardOutputCut ? note : QString()) + QLatin1Char('\n');
    if (!err.isEmpty())
        text += QStringLiteral("STDERR:\n") + err + (result.standardErrorCut ? note : QString()) + QLatin1Char('\n');
    if (text.isEmpty())
        text = QStringLiteral("Command completed with exit code %1 (No output).\n").arg(result.exitCode);
    return text;
}

}  // namespace zarn
