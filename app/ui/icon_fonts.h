#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace zarn {

// The Material Icons fonts (icons are drawn by ligature name, see Icon.qml), registered once per
// process straight from the bytes of the resource: the font database keeps no copy of them, and only
// the tables the text engine reads are ever paged in. They are bundled under family names of their
// own ("ZARN Material Icons", scripts/subset_icon_font.py), so no installed copy of the same
// family is drawn in their place.
class IconFonts : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Icons)
    QML_SINGLETON
    Q_PROPERTY(QString filled READ filled CONSTANT)
    Q_PROPERTY(QString outlined READ outlined CONSTANT)

public:
    using QObject::QObject;

    // The family of each set; the first call registers the font.
    static QString filled();
    static QString outlined();
};

}  // namespace zarn
