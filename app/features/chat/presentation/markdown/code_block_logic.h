#pragma once

#include <QString>

namespace zarn {

// What a code card shows and copies, apart from drawing it.
class CodeBlockLogic {
public:
    // Lower case, trimmed, then the short names people type in fences mapped to grammar names.
    static QString normalizeLanguage(const QString& name);
    // The card's label: "Code" without a language, else the normalised name with its first letter upper case.
    static QString languageLabel(const QString& language);
    // The language the highlighter is asked for: the normalised name, "plaintext" without one.
    static QString highlightLanguage(const QString& language);
    // The code as the card shows it: surrounding white space removed, each tab as 8 spaces.
    static QString displayCode(const QString& code);
    // What the copy control puts on the clipboard: the code without surrounding white space.
    static QString copyText(const QString& code);
};

}  // namespace zarn
