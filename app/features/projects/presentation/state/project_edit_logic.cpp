/*
 * Carries a project through an edit: its values are copied into a form state, that state is
 * checked, and then it is turned into the JSON body of the update. The functions share no data,
 * and building the body runs no checks, so validation has to come first. The remaining helpers
 * convert dates, budgets and durations between values and field text.
 */
#include "project_edit_logic.h"

#include <QLocale>

namespace zarn {

ProjectEditFormState ProjectEditFormState::fromProject(const Project& project)
{
    ProjectEditFormState state;
    state.projectId = project.id;
    state.title = project.title;
    state.description = project.description;
    // An empty type id becomes an absent one, so projectUpdateBody sends null for it instead of an
    // empty string.
    state.typeId = project.projectTypeId.isEmpty() ? std::nullopt : std::optional<QString>(project.projectTypeId);
    state.categoryId = project.categoryId;
    state.startDate = project.startsAt;
    state.endDate = project.endsAt;
    state.budget = project.budget;
    state.isActive = project.isActive;
    state.avatarUrl = project.avatarUrl;
    return state;
}

ProjectEditFormValidation validateProjectEditForm(const ProjectEditFormState& state)
{
    ProjectEditFormValidation result;
    // One title error at a time, first match wins: a title of spaces only is reported as missing,
    // not as too short. The description, date and budget checks run regardless, so several errors
    // can stand together.
    if (state.title.trimmed().isEmpty())
        result.titleError = QStringLiteral("Title is required");
    else if (state.title.size() < 3)
        result.titleError = QStringLiteral("Title must be at least 3 characters");
    else if (state.title.size() > 100)
        result.titleError = QStringLiteral("Title must not exceed 100 characters");
    if (state.description && state.description->size() > 500)
        result.descriptionError = QStringLiteral("Description must not exceed 500 characters");
    // Needs both dates; equal ones pass.
    if (state.startDate && state.endDate && *state.endDate < *state.startDate)
        result.dateError = QStringLiteral("End date must be after start date");
    if (state.budget && *state.budget < 0)
        result.budgetError = QStringLiteral("Budget must be greater than or equal to 0");
    return result;
}

namespace {

Json textOrNull(const std::optional<QString>& text) { return text ? Json(toStd(*text)) : Json(nullptr); }

Json dateOrNull(const std::optional<QDateTime>& date)
{
    // A date that is set but invalid is sent as null too.
    return date && date->isValid() ? Json(toStd(projectIsoText(*date))) : Json(nullptr);
}

}  // namespace

Json projectUpdateBody(const ProjectEditFormState& state)
{
    Json body = Json::object();
    body["title"] = toStd(state.title);
    body["description"] = textOrNull(state.description);
    body["typeId"] = textOrNull(state.typeId);
    body["categoryId"] = textOrNull(state.categoryId);
    body["startsAt"] = dateOrNull(state.startDate);
    body["endsAt"] = dateOrNull(state.endDate);
    body["budget"] = state.budget ? Json(*state.budget) : Json(nullptr);
    body["isActive"] = state.isActive;
    body["avatarUrl"] = textOrNull(state.avatarUrl);
    return body;
}

QString projectIsoText(const QDateTime& dateTime)
{
    static const QString pattern = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
    if (dateTime.timeSpec() == Qt::LocalTime)
        return dateTime.toString(pattern);
    // An instant of 2025-03-05 01:00 at +02:00 becomes "2025-03-04T23:00:00.000Z".
    return dateTime.toUTC().toString(pattern) + QLatin1Char('Z');
}

QString budgetFieldText(const std::optional<double>& budget)
{
    if (!budget)
        return {};
    QString text = QString::number(*budget, 'g', QLocale::FloatingPointShortest);
    // The "n" test catches both "inf" and "nan"; ".0" after those or after an exponent, as in
    // "1e+20.0", would not read back as a number.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

double budgetFromText(const QString& text)
{
    bool ok = false;
    // Reads with the C locale whatever the system's language: " 12.5 " gives 12.5, while "12,5"
    // and empty text give 0.
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

qint64 durationDays(const QDateTime& start, const QDateTime& end)
{
    // 36 hours give 1 day, and 36 hours backwards give -1.
    return start.msecsTo(end) / (24LL * 60 * 60 * 1000);
}

QString formDateLabel(const QDateTime& date)
{
    // The fixed locale keeps the month names English on every system.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("dd MMM yyyy"));
}

}  // namespace zarn
