#pragma once

#include "summary_dialect.h"

#include <QList>
#include <QString>
#include <optional>

namespace zarn {

// Stored by index: the order is fixed.
enum class SummaryStyle { conversational, formal, technical, casual };
enum class SummaryLength { shortLength, medium, longLength };

struct SummaryStyleInfo {
    static constexpr int count = 4;
    static QString name(SummaryStyle style);         // "conversational"
    static QString text(SummaryStyle style);         // "SummaryStyle.conversational"
    static QString label(SummaryStyle style);        // "Conversational"
    static QString description(SummaryStyle style);  // "Natural, friendly tone"
    static double temperature(SummaryStyle style);
    static QString styleWords(SummaryStyle style);   // "conversational and friendly"
};

struct SummaryLengthInfo {
    static constexpr int count = 3;
    static QString name(SummaryLength length);  // "short"
    static QString text(SummaryLength length);  // "SummaryLength.short"
    static QString label(SummaryLength length);
    static QString description(SummaryLength length);
    static int maxOutputTokens(SummaryLength length);
};

// The user's summary preferences.
class SummarySettingsEntity {
public:
    bool showSummaries = true;
    bool autoGenerateEnabled = true;
    bool smartReadIntegration = true;
    std::optional<QString> customSummaryPrompt;
    SummaryStyle style = SummaryStyle::conversational;
    SummaryLength length = SummaryLength::medium;
    bool showInChatHistory = true;
    bool allowManualGeneration = false;
    QString selectedDialectId = QString::fromLatin1(SummaryDialectRegistry::kDefaultDialectId);
    QList<SummaryDialect> customDialects;

    struct Changes {
        std::optional<bool> showSummaries;
        std::optional<bool> autoGenerateEnabled;
        std::optional<bool> smartReadIntegration;
        std::optional<std::optional<QString>> customSummaryPrompt;  // given as an empty optional: none
        std::optional<SummaryStyle> style;
        std::optional<SummaryLength> length;
        std::optional<bool> showInChatHistory;
        std::optional<bool> allowManualGeneration;
        std::optional<QString> selectedDialectId;
        std::optional<QList<SummaryDialect>> customDialects;
    };
    SummarySettingsEntity copyWith(const Changes& changes) const;

    // The selected dialect, or the built-in english_us when the id names none.
    SummaryDialect selectedDialect() const;
    // The system instruction of a summary request.
    QString getEffectivePrompt() const;

    QString toString() const;
    bool operator==(const SummarySettingsEntity&) const = default;
};

}  // namespace zarn
