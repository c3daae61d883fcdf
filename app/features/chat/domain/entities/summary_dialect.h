#pragma once

#include "core/json.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <optional>

namespace zarn {

// The language or dialect a summary is written in.
class SummaryDialect {
    Q_GADGET
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString promptTemplate READ promptTemplate CONSTANT)
    Q_PROPERTY(bool isBuiltIn READ isBuiltIn CONSTANT)
    Q_PROPERTY(QString description READ descriptionOrEmpty CONSTANT)
    Q_PROPERTY(QString scriptHint READ scriptHintOrEmpty CONSTANT)
    Q_PROPERTY(QString culturalContext READ culturalContextOrEmpty CONSTANT)
public:
    SummaryDialect() = default;
    SummaryDialect(QString id, QString name, QString promptTemplate, bool isBuiltIn = false,
                   std::optional<QString> description = {}, std::optional<QString> scriptHint = {},
                   std::optional<QString> culturalContext = {});

    const QString& id() const { return m_id; }
    const QString& name() const { return m_name; }
    const QString& promptTemplate() const { return m_promptTemplate; }
    bool isBuiltIn() const { return m_isBuiltIn; }
    const std::optional<QString>& description() const { return m_description; }
    const std::optional<QString>& scriptHint() const { return m_scriptHint; }
    const std::optional<QString>& culturalContext() const { return m_culturalContext; }

    struct Changes {
        std::optional<QString> name;
        std::optional<QString> promptTemplate;
        std::optional<QString> description;
        std::optional<QString> scriptHint;
        std::optional<QString> culturalContext;
    };
    // The id never changes and a copy is never built-in.
    SummaryDialect copyWith(const Changes& changes = {}) const;

    // All seven keys in order, absent values as null.
    Json toJson() const;
    // Strict: "id", "name", "promptTemplate" texts; "isBuiltIn" bool or absent; the rest texts or absent.
    static SummaryDialect fromJson(const Json& json);

    QString toString() const;
    bool operator==(const SummaryDialect&) const = default;

    QString descriptionOrEmpty() const { return m_description.value_or(QString()); }
    QString scriptHintOrEmpty() const { return m_scriptHint.value_or(QString()); }
    QString culturalContextOrEmpty() const { return m_culturalContext.value_or(QString()); }

private:
    QString m_id;
    QString m_name;
    QString m_promptTemplate;
    bool m_isBuiltIn = false;
    std::optional<QString> m_description;
    std::optional<QString> m_scriptHint;
    std::optional<QString> m_culturalContext;
};

// The seven built-in dialects and the lookup by id.
class SummaryDialectRegistry {
public:
    static constexpr const char* kDefaultDialectId = "english_us";

    static const QList<SummaryDialect>& builtInDialects();
    // The first built-in with that id, else the first custom one, else none: a custom dialect never
    // shadows a built-in one.
    static std::optional<SummaryDialect> resolveById(const QString& id, const QList<SummaryDialect>& customDialects = {});
    static const SummaryDialect& defaultDialect();
};

struct SummaryPromptUtils {
    // One line telling the model which dialect to speak (spoken summaries).
    static QString dialectInstruction(const SummaryDialect& dialect);
};

}  // namespace zarn

Q_DECLARE_METATYPE(zarn::SummaryDialect)
