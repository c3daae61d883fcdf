#pragma once

#include "core/json.h"

#include <QDate>
#include <QString>
#include <optional>

namespace zarn {

// What the task form holds: exactly what a new task is sent with, before its defaults.
struct TaskFormState {
    QString projectId;
    QString title;
    std::optional<QString> description;
    std::optional<QString> priority;
    std::optional<QString> status;
    std::optional<QString> dueDate;  // local midnight of the chosen day, ISO-8601 with milliseconds
    std::optional<qint64> estimatedHours;
    std::optional<QString> assigneeId;

    bool operator==(const TaskFormState&) const = default;
};

// The error text of each checked field; empty when the field is fine.
struct TaskFormValidation {
    QString titleError;
    QString descriptionError;
    QString estimatedHoursError;

    bool isValid() const { return titleError.isEmpty() && descriptionError.isEmpty() && estimatedHoursError.isEmpty(); }
    bool operator==(const TaskFormValidation&) const = default;
};

inline constexpr const char* kDefaultTaskPriority = "medium";
inline constexpr const char* kDefaultTaskStatus = "todo";

TaskFormValidation validateTaskForm(const TaskFormState& state);

// The creation body: title, description, projectId, priority, status, dueDate, estimatedHours,
// assigneeId, in that order; an unset priority or status is sent as its default, other unset fields
// as null.
Json taskCreationBody(const TaskFormState& state, const QString& projectId);

// A whole number with an optional sign; none for anything else (empty, fractions, letters).
std::optional<qint64> parseEstimatedHours(const QString& text);

// The stored text of a picked day: that day at local midnight ("2025-03-14T00:00:00.000").
QString dueDateOfDay(const QDate& day);
// The stored text as the field shows it ("2025-03-14 00:00:00"); empty when it does not read.
QString dueDateLabel(const QString& stored);

}  // namespace zarn
