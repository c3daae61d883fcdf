#pragma once

#include "core/json.h"
#include "features/projects/domain/entities/project_entities.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace zarn {

// The values of the project edit form.
struct ProjectEditFormState {
    QString projectId;
    QString title;
    std::optional<QString> description;
    std::optional<QString> typeId;
    std::optional<QString> categoryId;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    std::optional<double> budget = 0.0;
    bool isActive = true;
    std::optional<QString> avatarUrl;

    bool operator==(const ProjectEditFormState&) const = default;

    // The form for a loaded project: its values, its type and its category, so that saving without
    // touching them keeps them.
    static ProjectEditFormState fromProject(const Project& project);
};

// The form's error texts; empty means no error.
struct ProjectEditFormValidation {
    QString titleError;
    QString descriptionError;
    QString dateError;
    QString budgetError;

    bool operator==(const ProjectEditFormValidation&) const = default;
    bool isValid() const
    {
        return titleError.isEmpty() && descriptionError.isEmpty() && dateError.isEmpty() && budgetError.isEmpty();
    }
};
ProjectEditFormValidation validateProjectEditForm(const ProjectEditFormState& state);

// The update request's body: title, description, typeId, categoryId, startsAt, endsAt, budget,
// isActive, avatarUrl, in this order, nulls included.
Json projectUpdateBody(const ProjectEditFormState& state);

// A date-time as the backend takes it: milliseconds always, "Z" for UTC (an offset is turned into UTC),
// no zone designator for a local time ("2025-03-05T00:00:00.000").
QString projectIsoText(const QDateTime& dateTime);

// The budget as the form's field first shows it: the shortest decimal that reads back the same, with
// ".0" for whole numbers ("15000.0", "12.5"); empty without a budget.
QString budgetFieldText(const std::optional<double>& budget);

// What the budget field's text sets: the number it reads as, else 0.
double budgetFromText(const QString& text);

// Whole 24-hour days from start to end, truncated toward zero (negative when the end comes first).
qint64 durationDays(const QDateTime& start, const QDateTime& end);

// A date in the form's pattern, "05 Mar 2025".
QString formDateLabel(const QDateTime& date);

}  // namespace zarn
