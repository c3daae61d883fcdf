#pragma once

#include <QFont>
#include <QObject>
#include <QQmlEngine>

namespace zarn {

// Fonts that QML cannot describe by one family name. Qt Quick 6.4's font has a single family, and the
// desktop's fallback list for "monospace" holds no emoji font, so a log line's "📊" drew a stand-in
// box; a font given here falls back to the emoji font first.
class TextFonts : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TextFonts)
    QML_SINGLETON

public:
    using QObject::QObject;

    // The monospace family at that size, with the emoji font for the symbols it lacks.
    Q_INVOKABLE static QFont monospace(int pixelSize);
};

}  // namespace zarn
