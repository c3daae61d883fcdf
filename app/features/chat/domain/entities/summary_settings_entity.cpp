/*
 * Turns the stored summary choices into what a summary request needs: the instruction text, the
 * temperature and the token limit. Style and length are resolved through constant tables indexed
 * by the enum value, so the lookups share two row() helpers and hold no state. The settings object
 * is changed by copying: copyWith gives a new one and leaves the old untouched. getEffectivePrompt
 * goes through selectedDialect and the style table unless the user wrote a prompt of their own.
 */
#include "summary_settings_entity.h"

#include <QStringList>

namespace zarn {

namespace {

struct StyleRow {
    const char* name;
    const char* label;
    const char* description;
    double temperature;
    const char* words;
};
// Rows stand in the order of SummaryStyle, because row() uses the enum value as the index. A new
// style needs its row at the same position, and count in the header raised with it.
const StyleRow kStyles[] = {
    {"conversational", "Conversational", "Natural, friendly tone", 0.7, "conversational and friendly"},
    {"formal", "Formal", "Professional, structured tone", 0.3, "professional and structured"},
    {"technical", "Technical", "Detailed, precise language", 0.2, "technical and precise"},
    {"casual", "Casual", "Brief, informal style", 0.8, "casual and informal"},
};

struct LengthRow {
    const char* name;
    const char* label;
    const char* description;
    int tokens;
};
// Same order as SummaryLength. The names are "short" and "long" although the enumerators are
// shortLength and longLength, since the bare words are C++ keywords.
const LengthRow kLengths[] = {
    {"short", "Short", "1-2 sentences", 1500},
    {"medium", "Medium", "2-3 sentences", 2000},
    {"long", "Long", "3-5 sentences", 2500},
};

// The index is not range-checked, so a number read from storage has to be validated before it is
// cast to the enum.
const StyleRow& row(SummaryStyle s) { return kStyles[static_cast<int>(s)]; }
const LengthRow& row(SummaryLength l) { return kLengths[static_cast<int>(l)]; }
QString boolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

QString SummaryStyleInfo::name(SummaryStyle s) { return QString::fromLatin1(row(s).name); }
QString SummaryStyleInfo::text(SummaryStyle s) { return QStringLiteral("SummaryStyle.") + name(s); }
QString SummaryStyleInfo::label(SummaryStyle s) { return QString::fromLatin1(row(s).label); }
QString SummaryStyleInfo::description(SummaryStyle s) { return QString::fromLatin1(row(s).description); }
double SummaryStyleInfo::temperature(SummaryStyle s) { return row(s).temperature; }
QString SummaryStyleInfo::styleWords(SummaryStyle s) { return QString::fromLatin1(row(s).words); }

QString SummaryLengthInfo::name(SummaryLength l) { return QString::fromLatin1(row(l).name); }
QString SummaryLengthInfo::text(SummaryLength l) { return QStringLiteral("SummaryLength.") + name(l); }
QString SummaryLengthInfo::label(SummaryLength l) { return QString::fromLatin1(row(l).label); }
QString SummaryLengthInfo::description(SummaryLength l) { return QString::fromLatin1(row(l).description); }
int SummaryLengthInfo::maxOutputTokens(SummaryLength l) { return row(l).tokens; }

SummarySettingsEntity SummarySettingsEntity::copyWith(const Changes& c) const
{
    SummarySettingsEntity next = *this;
    if (c.showSummaries)
        next.showSummaries = *c.showSummaries;
    if (c.autoGenerateEnabled)
        next.autoGenerateEnabled = *c.autoGenerateEnabled;
    if (c.smartReadIntegration)
        next.smartReadIntegration = *c.smartReadIntegration;
    // This field is doubly optional: an absent outer value keeps the old prompt, while an outer
    // value holding an empty optional removes it.
    if (c.customSummaryPrompt)
        next.customSummaryPrompt = *c.customSummaryPrompt;
    if (c.style)
        next.style = *c.style;
    if (c.length)
        next.length = *c.length;
    if (c.showInChatHistory)
        next.showInChatHistory = *c.showInChatHistory;
    if (c.allowManualGeneration)
        next.allowManualGeneration = *c.allowManualGeneration;
    if (c.selectedDialectId)
        next.selectedDialectId = *c.selectedDialectId;
    if (c.customDialects)
        next.customDialects = *c.customDialects;
    return next;
}

SummaryDialect SummarySettingsEntity::selectedDialect() const
{
    return SummaryDialectRegistry::resolveById(selectedDialectId, customDialects)
        .value_or(SummaryDialectRegistry::defaultDialect());
}

QString SummarySettingsEntity::getEffectivePrompt() const
{
    // A custom prompt replaces the whole text, so dialect and style have no effect then. Trimming
    // serves only the test: "   " counts as no prompt, but " Be brief " is returned with its
    // spaces.
    if (customSummaryPrompt && !customSummaryPrompt->trimmed().isEmpty())
        return *customSummaryPrompt;
    const SummaryDialect dialect = selectedDialect();
    // A dialect without a template is named instead. With the name "Welsh" and the formal style
    // the text begins "Summarize in Welsh", then a blank line and "Style: professional and
    // structured".
    const QString head = dialect.promptTemplate().isEmpty() ? QStringLiteral("Summarize in ") + dialect.name()
                                                            : dialect.promptTemplate();
    return head + QStringLiteral("\n\nStyle: ") + SummaryStyleInfo::styleWords(style)
           + QStringLiteral("\nGoal: Be very productive, informative, and supportive.\n");
}

QString SummarySettingsEntity::toString() const
{
    QStringList dialects;
    for (const auto& d : customDialects)
        dialects << d.toString();
    // All ten values go into one arg() call, which substitutes in a single pass. Chained calls
    // would also replace a "%5" typed by the user inside the custom prompt.
    return QStringLiteral("SummarySettingsEntity(showSummaries: %1, autoGenerateEnabled: %2, smartReadIntegration: %3, "
                          "customSummaryPrompt: %4, style: %5, length: %6, showInChatHistory: %7, "
                          "allowManualGeneration: %8, selectedDialectId: %9, customDialects: [%10])")
        .arg(boolText(showSummaries), boolText(autoGenerateEnabled), boolText(smartReadIntegration),
             customSummaryPrompt.value_or(QStringLiteral("null")), SummaryStyleInfo::text(style),
             SummaryLengthInfo::text(length), boolText(showInChatHistory), boolText(allowManualGeneration),
             selectedDialectId, dialects.join(QStringLiteral(", ")));
}

}  // namespace zarn
