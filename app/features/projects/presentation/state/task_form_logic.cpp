/*
 * Checks the task form, builds the JSON body that creates a task, and converts the text of the
 * hours and due date fields. The functions keep no state: the form state comes in by reference and
 * the answer goes out by value. Validation only reports error texts and taskCreationBody does not
 * call it, so a caller has to look at isValid() before sending.
 */
#include "task_form_logic.h"

#include <QDateTime>
#include <QRegularExpression>

namespace zarn {

namespace {

// Only an absent value becomes null; a present but empty text is sent as an empty string.
Json textOrNull(const std::optional<QString>& value) { return value ? Json(toStd(*value)) : Json(nullptr); }

}  // namespace

TaskFormValidation validateTaskForm(const TaskFormState& state)
{
    TaskFormValidation out;
    // Only the emptiness test trims; the length limits count the title as typed (UTF-16 units).
    if (state.title.trimmed().isEmpty())
        out.titleError = QStringLiteral("Title is required");
    else if (state.title.size() < 3)
        out.titleError = QStringLiteral("Title must be at least 3 characters");
    else if (state.title.size() > 150)
        out.titleError = QStringLiteral("Title must not exceed 150 characters");
    // An absent description passes, and so does one of exactly 500 UTF-16 units.
    if (state.description && state.description->size() > 500)
        out.descriptionError = QStringLiteral("Description must not exceed 500 characters");
    if (state.estimatedHours && *state.estimatedHours < 0)
        out.estimatedHoursError = QStringLiteral("Estimated hours must be positive");
    return out;
}

Json taskCreationBody(const TaskFormState& state, const QString& projectId)
{
    Json body = Json::object();
    body["title"] = toStd(state.title);
    body["description"] = textOrNull(state.description);
    body["projectId"] = toStd(projectId);
    // The default stands in for an absent value only; a priority that is set but empty goes out as
    // it is.
    body["priority"] = toStd(state.priority.value_or(QString::fromLatin1(kDefaultTaskPriority)));
    body["status"] = toStd(state.status.value_or(QString::fromLatin1(kDefaultTaskStatus)));
    body["dueDate"] = textOrNull(state.dueDate);
    body["estimatedHours"] = state.estimatedHours ? Json(*state.estimatedHours) : Json(nullptr);
    body["assigneeId"] = textOrNull(state.assigneeId);
    return body;
}

std::optional<qint64> parseEstimatedHours(const QString& text)
{
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    if (!wholeNumber.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // The pattern does not limit the number of digits, so 9223372036854775808, one above the
    // largest qint64, gets past it and becomes none here.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString dueDateOfDay(const QDate& day)
{
    // The text carries no zone offset, which is why dueDateLabel reads it back as local time.
    return QDateTime(day, QTime(0, 0), Qt::LocalTime).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString dueDateLabel(const QString& stored)
{
    QDateTime when = QDateTime::fromString(stored, Qt::ISODateWithMs);
    if (!when.isValid())
        return {};
    // A text ending in Z is read as UTC and shifted to local time here; one from dueDateOfDay is
    // local already and keeps its hour.
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace zarn
