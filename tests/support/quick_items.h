#pragma once

#include "ui/icon_fonts.h"

#include <QAnyStringView>
#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

namespace zarn::test {

// The first visible item of that object name under `under`, walking the visual tree: items made by
// repeaters, views and loaders are not QObject children of the page, and a hidden one is not what a
// person sees.
inline QQuickItem* visibleItem(QQuickItem* under, QAnyStringView name)
{
    for (QQuickItem* child : under->childItems()) {
        if (!child->isVisible())
            continue;
        if (QAnyStringView::compare(child->objectName(), name) == 0)
            return child;
        if (QQuickItem* found = visibleItem(child, name))
            return found;
    }
    return nullptr;
}

// The names of the visible icons under `under` that drew no icon: an icon is one glyph as wide as
// its size, a name the bundled icon fonts lack draws each of its letters as a blank one as wide.
inline QStringList iconsWithoutGlyph(QQuickItem* under)
{
    QStringList names;
    for (QQuickItem* child : under->childItems()) {
        if (!child->isVisible())
            continue;
        const QString family = child->property("font").value<QFont>().family();
        const QString text = child->property("text").toString();
        if (!text.isEmpty() && (family == IconFonts::filled() || family == IconFonts::outlined())
            && child->property("contentWidth").toReal() > 1.5 * child->property("font").value<QFont>().pixelSize())
            names.append(text);
        names.append(iconsWithoutGlyph(child));
    }
    return names;
}

// Fails the running test when the window shows an icon whose name drew no icon.
inline void expectIconsDrawn(QQuickWindow* window, const char* file, int line)
{
    const QStringList names = iconsWithoutGlyph(window->contentItem());
    if (!names.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("icons with no glyph in the icon fonts: ") + names.join(u", ")), file,
                     line);
}

}  // namespace zarn::test
