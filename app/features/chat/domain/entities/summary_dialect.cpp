/*
 * Holds the dialects a summary can be written in: the value type with its JSON form, the built-in
 * list, the lookup by id and a one-sentence instruction for the model. The built-ins are created
 * once on first use and then shared by the lookup and the default dialect. Dialects of the user
 * are not stored here; the caller passes them to resolveById. Copies made with copyWith count as
 * custom, whatever they were made from.
 */
#include "summary_dialect.h"

#include "core/utils/json_reader.h"

#include <QStringList>

namespace zarn {

using namespace json_reader;

// The last three texts are optional, and an unset one differs from an empty one:
// dialectInstruction tests only whether a value is set.
SummaryDialect::SummaryDialect(QString id, QString name, QString promptTemplate, bool isBuiltIn,
                               std::optional<QString> description, std::optional<QString> scriptHint,
                               std::optional<QString> culturalContext)
    : m_id(std::move(id)),
      m_name(std::move(name)),
      m_promptTemplate(std::move(promptTemplate)),
      m_isBuiltIn(isBuiltIn),
      m_description(std::move(description)),
      m_scriptHint(std::move(scriptHint)),
      m_culturalContext(std::move(culturalContext))
{
}

// An unset field in the changes means "keep the old value", so an optional text can be replaced,
// even by an empty one, but not unset again. The id stays the same and the built-in mark is
// dropped.
SummaryDialect SummaryDialect::copyWith(const Changes& c) const
{
    return SummaryDialect(m_id, c.name.value_or(m_name), c.promptTemplate.value_or(m_promptTemplate), false,
                          c.description ? c.description : m_description, c.scriptHint ? c.scriptHint : m_scriptHint,
                          c.culturalContext ? c.culturalContext : m_culturalContext);
}

// Uses the same keys that fromJson reads; a key renamed in one has to be renamed in the other, or
// stored dialects no longer load.
Json SummaryDialect::toJson() const
{
    Json out = Json::object();
    out["id"] = m_id.toStdString();
    out["name"] = m_name.toStdString();
    out["promptTemplate"] = m_promptTemplate.toStdString();
    out["isBuiltIn"] = m_isBuiltIn;
    out["description"] = stringOrNull(m_description);
    out["scriptHint"] = stringOrNull(m_scriptHint);
    out["culturalContext"] = stringOrNull(m_culturalContext);
    return out;
}

// Id, name and prompt template are required, the rest may be missing. The check for an object
// comes before any field is read.
SummaryDialect SummaryDialect::fromJson(const Json& json)
{
    requireObject(json, "A dialect");
    return SummaryDialect(requireString(json, "id"), requireString(json, "name"), requireString(json, "promptTemplate"),
                          optionalBool(json, "isBuiltIn"), optionalString(json, "description"),
                          optionalString(json, "scriptHint"), optionalString(json, "culturalContext"));
}

// Passes all texts to one arg() call, which fills the places in a single pass. With chained calls,
// a "%4" inside a prompt template would be taken for a place to fill. An unset text is printed as
// null.
QString SummaryDialect::toString() const
{
    return QStringLiteral("SummaryDialect(id: %1, name: %2, promptTemplate: %3, isBuiltIn: %4, description: %5, "
                          "scriptHint: %6, culturalContext: %7)")
        .arg(m_id, m_name, m_promptTemplate, m_isBuiltIn ? QStringLiteral("true") : QStringLiteral("false"),
             m_description.value_or(QStringLiteral("null")), m_scriptHint.value_or(QStringLiteral("null")),
             m_culturalContext.value_or(QStringLiteral("null")));
}

namespace {

// Joins the prompt lines with line breaks and sets the built-in mark. The texts are read as UTF-8
// because several contain Arabic, Tifinagh or accented letters. All three optional texts are set
// for a built-in.
SummaryDialect builtIn(const char* id, const char* name, const QStringList& lines, const char* description,
                       const char* scriptHint, const char* culturalContext)
{
    return SummaryDialect(QString::fromUtf8(id), QString::fromUtf8(name), lines.join(QLatin1Char('\n')), true,
                          QString::fromUtf8(description), QString::fromUtf8(scriptHint),
                          QString::fromUtf8(culturalContext));
}

// Each prompt has one line naming the language, followed by four rules as dashed lines. The ids
// are what resolveById compares, so changing one makes it unknown to whoever still holds the old
// id. The ids must also differ from each other, as the lookup stops at the first match.
QList<SummaryDialect> makeBuiltIns()
{
    return {
        builtIn("moroccan_darija", "Moroccan Darija",
                {QStringLiteral("Respond in Moroccan Darija (الدارجة المغربية)."),
                 QStringLiteral("- Use informal, conversational tone with authentic Moroccan expressions"),
                 QStringLiteral("- Mix Arabic and Latin script naturally when it improves clarity"),
                 QStringLiteral("- Reference Moroccan daily life, food, humor, and locations when helpful"),
                 QStringLiteral("- Avoid overly formal Modern Standard Arabic vocabulary")},
                "Informal Moroccan Arabic used in daily conversations.", "Arabic + Latin mix",
                "References Moroccan culture, humor, and idioms."),
        builtIn("arabic_official", "Arabic (Modern Standard)",
                {QStringLiteral("Respond in Modern Standard Arabic (العربية الفصحى)."),
                 QStringLiteral("- Maintain formal, grammatically correct structure with respectful tone"),
                 QStringLiteral("- Use precise vocabulary suited for professional communication"),
                 QStringLiteral("- Include diacritics when clarity matters"),
                 QStringLiteral("- Avoid regional slang unless quoted from the source")},
                "Formal Modern Standard Arabic for professional contexts.", "Arabic script with optional diacritics",
                "Pan-Arab communications, official statements."),
        builtIn("moroccan_amazigh", "Moroccan Amazigh (Tamazight)",
                {QStringLiteral("Respond in Moroccan Amazigh (Tamazight ⵜⴰⵎⴰⵣⵉⵖⵜ)."),
                 QStringLiteral("- Use authentic Amazigh vocabulary and rhythm"),
                 QStringLiteral("- Prefer the Tifinagh script, adding Latin hints only if clarity is needed"),
                 QStringLiteral("- Reference Amazigh culture, music, and geography respectfully"),
                 QStringLiteral("- Keep sentences clear and melodic for oral storytelling")},
                "Tamazight with cultural awareness and optional Tifinagh.", "Prefer Tifinagh (ⵜⴰⵎⴰⵣⵉⵖⵜ) when possible",
                "Respect Amazigh traditions, festivals, and landscapes."),
        builtIn("french_fr", "French",
                {QStringLiteral("Répondez en français standard."),
                 QStringLiteral("- Utilisez une grammaire correcte et un ton adapté au contexte"),
                 QStringLiteral("- Ajustez le niveau de formalité selon le registre du message source"),
                 QStringLiteral("- Intégrez des transitions naturelles et des expressions françaises pertinentes"),
                 QStringLiteral("- Évitez les anglicismes inutiles sauf s'ils sont présents dans le message")},
                "Standard French with adaptable formality.", "Latin script (FR)",
                "Business, education, and daily life in Francophone regions."),
        builtIn("english_us", "English (US)",
                {QStringLiteral("Respond in American English using US spelling."),
                 QStringLiteral("- Favor clear, friendly tone with natural American phrasing"),
                 QStringLiteral("- Reference US cultural touchpoints or examples when relevant"),
                 QStringLiteral("- Keep grammar concise and suitable for voice playback"),
                 QStringLiteral("- Avoid British spellings unless quoted")},
                "American English with US spelling and idioms.", "Latin script (EN-US)",
                "US business, tech, and pop-culture references."),
        builtIn("english_uk", "English (UK)",
                {QStringLiteral("Respond in British English using UK spelling."),
                 QStringLiteral("- Maintain a polished yet approachable tone suitable for UK audiences"),
                 QStringLiteral("- Use British idioms or references sparingly and appropriately"),
                 QStringLiteral("- Prefer concise sentences that read well aloud"),
                 QStringLiteral("- Avoid American spellings unless quoted")},
                "British English with regional idioms and spelling.", "Latin script (EN-UK)",
                "UK culture, news, and professional etiquette."),
        builtIn("arabic_saudi", "Arabic (Saudi Arabia)",
                {QStringLiteral("Respond in Saudi Arabian Arabic (اللهجة السعودية)."),
                 QStringLiteral("- Use Gulf dialect vocabulary and polite forms common in Saudi Arabia"),
                 QStringLiteral("- Reference local business etiquette, geography, or traditions when relevant"),
                 QStringLiteral("- Maintain respectful tone aligned with Saudi cultural norms"),
                 QStringLiteral("- Avoid jargon from other dialects unless originally present")},
                "Gulf/Saudi Arabic with regional vocabulary.", "Arabic script",
                "Saudi customs, business etiquette, and expressions."),
    };
}

}  // namespace

const QList<SummaryDialect>& SummaryDialectRegistry::builtInDialects()
{
    // A function-local static is initialised once, even with several threads calling, so the
    // returned reference stays valid while the program runs.
    static const QList<SummaryDialect> dialects = makeBuiltIns();
    return dialects;
}

// Compares ids exactly, including case, and returns a copy. An unknown id gives nullopt, which
// leaves the choice of a fallback to the caller.
std::optional<SummaryDialect> SummaryDialectRegistry::resolveById(const QString& id,
                                                                  const QList<SummaryDialect>& customDialects)
{
    // Built-ins come first and win: a custom dialect with the id "french_fr" is never returned,
    // because the built-in French is found before the custom list is searched. A custom dialect
    // needs an id of its own to be found.
    for (const auto& dialect : builtInDialects())
        if (dialect.id() == id)
            return dialect;
    for (const auto& dialect : customDialects)
        if (dialect.id() == id)
            return dialect;
    return std::nullopt;
}

const SummaryDialect& SummaryDialectRegistry::defaultDialect()
{
    // Dereferenced without a check, so kDefaultDialectId must be the id of a built-in. Keep the
    // two in step when the list changes.
    static const SummaryDialect dialect = *resolveById(QString::fromLatin1(kDefaultDialectId));
    return dialect;
}

// Builds the sentence from the name and the optional hints; the prompt template plays no part. A
// dialect named X with script hint "Latin script" and no cultural context gives "Summarize in X
// using Latin script. Keep the dialect consistent."
QString SummaryPromptUtils::dialectInstruction(const SummaryDialect& dialect)
{
    QStringList pieces{QStringLiteral("Summarize in ") + dialect.name()};
    if (dialect.scriptHint())
        pieces << QStringLiteral("using ") + *dialect.scriptHint();
    if (dialect.culturalContext())
        pieces << QLatin1Char('(') + *dialect.culturalContext() + QLatin1Char(')');
    // The pieces are joined by single spaces, so a hint that is not set leaves no gap. With
    // neither hint the result is "Summarize in X. Keep the dialect consistent."
    return pieces.join(QLatin1Char(' ')) + QStringLiteral(". Keep the dialect consistent.");
}

}  // namespace zarn
