#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace zarn {

class AppLocalizations;

// The empty chat's suggestion chips: five tabs of chips, each chip an icon, a label and the
// prompt it sends. Labels and prompts are keys of the localisation tables, so a chip always sends
// its text in the current language.
struct SuggestionChip {
    QString icon;       // Material icon name
    QString labelKey;   // e.g. "suggestionOrganizationInfo"
    QString promptKey;  // e.g. "suggestionOrganizationInfoPrompt"
};

struct SuggestionTab {
    QString icon;
    QString labelKey;
    QList<SuggestionChip> chips;
};

const QList<SuggestionTab>& chatSuggestionTabs();

// The table for QML (singleton `ChatSuggestions`): `tabs` is a list of {icon, labelKey, chips:
// [{icon, labelKey, promptKey}]}; the texts come from `AppLocalizations.current.text(key)`.
class ChatSuggestions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
public:
    using QObject::QObject;
    static QVariantList tabs();
};

}  // namespace zarn
