/*
 * Converts the tool calls of a message into plain comparable rows, splitting each optional into a
 * text and a flag and leaving the choice of status to ToolCallFormat.
 */
#include "tool_call_row.h"

#include "features/chat/presentation/widgets/tool_call_format.h"

namespace zarn {

namespace {

ToolCallStatus::Value statusOf(ToolCallFormat::Status status)
{
    switch (status) {
    case ToolCallFormat::Status::Executing:
        return ToolCallStatus::Executing;
    case ToolCallFormat::Status::Error:
        return ToolCallStatus::Error;
    case ToolCallFormat::Status::Done:
        return ToolCallStatus::Done;
    case ToolCallFormat::Status::Pending:
        break;
    }
    return ToolCallStatus::Pending;
}

}  // namespace

ToolCallRow ToolCallRow::from(const ToolCallEntity& call)
{
    // An empty object and null both count as no arguments. Any other value that is not an object
    // counts as arguments, even an empty array.
    const bool hasArguments = call.arguments().is_object() ? !call.arguments().empty() : !call.arguments().is_null();
    ToolCallRow row;
    row.name = call.name();
    row.arguments = hasArguments ? ToolCallFormat::prettyArguments(call.arguments()) : QString();
    row.hasArguments = hasArguments;
    // A missing result and an empty one both give an empty text here; hasResult tells them apart.
    // The error pair works the same way.
    row.result = call.result().value_or(QString());
    row.hasResult = call.result().has_value();
    row.error = call.error().value_or(QString());
    row.hasError = call.error().has_value();
    row.isExecuting = call.isExecuting();
    row.status = statusOf(ToolCallFormat::status(call.isExecuting(), call.error(), call.result()));
    return row;
}

QList<ToolCallRow> ToolCallRow::from(const QList<ToolCallEntity>& calls)
{
    QList<ToolCallRow> rows;
    rows.reserve(calls.size());
    for (const ToolCallEntity& call : calls)
        rows.append(from(call));
    return rows;
}

}  // namespace zarn
