#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>

namespace zarn {

class AppLocalizations;

// The empty chat's suggestion chips: five tabs of chips, each chip an icon, a label and the
// prompt it sends. Labels and prompts are keys of the localisation tables, so a chip always sends
// its text in the current language.
struct SuggestionChip {
    Q_GADGET
    QML_VALUE_TYPE(suggestionChip)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString labelKey MEMBER labelKey)
    Q_PROPERTY(QString promptKey MEMBER promptKey)

public:
    QString icon;       // Material icon name
    QString labelKey;   // e.g. "suggestionOrganizationInfo"
    QString promptKey;  // e.g. "suggestionOrganizationInfoPrompt"

    friend bool operator==(const SuggestionChip&, const SuggestionChip&) = default;
};

struct SuggestionTab {
    Q_GADGET
    QML_VALUE_TYPE(suggestionTab)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString labelKey MEMBER labelKey)
    Q_PROPERTY(QList<zarn::SuggestionChip> chips MEMBER chips)

public:
    QString icon;
    QString labelKey;
    QList<SuggestionChip> chips;

    friend bool operator==(const SuggestionTab&, const SuggestionTab&) = default;
};

const QList<SuggestionTab>& chatSuggestionTabs();

// The table for QML (singleton `ChatSuggestions`); the texts come from
// `AppLocalizations.current.text(key)`.
class ChatSuggestions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QList<zarn::SuggestionTab> tabs READ tabs CONSTANT)
public:
    using QObject::QObject;
    static QList<SuggestionTab> tabs() { return chatSuggestionTabs(); }
};

}  // namespace zarn
