#pragma once

#include "platform/process_runner.h"

#include <QByteArray>
#include <QString>

namespace zarn {

// What one tool call of a built-in server keeps: each output stream of a command, a fetched body, a
// file read whole. Beyond it the text is cut and says so, so that neither the process's memory nor
// the model's next request grows without bound.
inline constexpr qint64 kToolOutputLimitBytes = 1024 * 1024;

// The line that ends a cut text ("[Cut at 1 MB: ...]"), led by a line feed.
QString cutNote(const QString& what);

// How many of the first `limit` bytes of UTF-8 text hold whole characters: a character the cut
// splits is left out.
qsizetype wholeCharacters(const QByteArray& bytes, qsizetype limit);

// A command of a tool call: output kept up to the limit, and stopped (with what it started) when it
// runs longer than a tool call may take (the MCP time-out of the settings).
ProcessRequest boundedCommand(ProcessRequest request);

// "STDOUT:\n...\n" and "STDERR:\n...\n" for the streams that are not empty, each with its cut note;
// "Command completed with exit code N (No output).\n" when both are empty.
QString commandResultText(const ProcessResult& result);

}  // namespace zarn
