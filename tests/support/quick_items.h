#pragma once

#include "ui/icon_fonts.h"

#include <QAnyStringView>
#include <QFont>
#include <QQmlContext>
#include <QQmlExpression>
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

// Whether the item's layout is mirrored (right to left), as QML sees it.
inline bool layoutMirrored(QQuickItem* item)
{
    for (QQuickItem* up = item; up; up = up->parentItem()) {
        if (QQmlContext* context = qmlContext(up)) {
            QQmlExpression expression(context, up, QStringLiteral("LayoutMirroring.enabled"));
            return expression.evaluate().toBool();
        }
    }
    return false;
}

// The visible texts under `under` that sit against their layout's direction: in a mirrored layout, a
// text with room to spare that is drawn from the left (a text whose alignment is left to its own
// script: an English label on an Arabic page). Icons, texts that fill their width and what is under an
// item marked `ownTextDirection` are not looked at.
inline QStringList textsAgainstLayout(QQuickItem* under)
{
    QStringList found;
    for (QQuickItem* child : under->childItems()) {
        // Content laid out by its own script (a message, a code block) keeps its own direction.
        if (!child->isVisible() || child->width() <= 0 || child->opacity() <= 0
            || child->property("ownTextDirection").toBool())
            continue;
        const QVariant effective = child->property("effectiveHorizontalAlignment");
        const QString family = child->property("font").value<QFont>().family();
        const QString text = child->property("text").toString();
        if (effective.isValid() && !text.isEmpty() && family != IconFonts::filled() && family != IconFonts::outlined()
            && child->width() - child->property("leftPadding").toReal() - child->property("rightPadding").toReal()
                   > child->property("contentWidth").toReal() + 4
            && effective.toInt() == Qt::AlignLeft
            && child->property("horizontalAlignment").toInt() == Qt::AlignLeft && layoutMirrored(child)) {
            const QQmlContext* context = qmlContext(child);
            found.append(QStringLiteral("%1 \"%2\" (%3)")
                             .arg(child->objectName(), text.left(40),
                                  context ? context->baseUrl().fileName() : QString()));
        }
        found.append(textsAgainstLayout(child));
    }
    return found;
}

// Fails the running test when a right-to-left window shows a text drawn from the left.
inline void expectTextsFollowLayout(QQuickWindow* window, const char* file, int line)
{
    const QStringList texts = textsAgainstLayout(window->contentItem());
    if (!texts.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("texts against the layout's direction: ") + texts.join(u"; ")), file, line);
}

}  // namespace zarn::test
