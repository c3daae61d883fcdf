#pragma once

// Drives a Qt Quick window as a person would in the screen tests: finds what is visible, scrolls it
// into view, clicks and types into it, and saves what the window shows.

#include "quick_items.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QKeySequence>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <functional>
#include <utility>

namespace zarn::test {

// The ancestor that scrolls a page before a click, and where the clicked item lands in it.
struct ScrollArea {
    std::function<bool(const QQuickItem*)> matches;
    // The item's top lands at this share of the area's height, plus `margin` pixels.
    qreal share = 1.0 / 3.0;
    qreal margin = 0;

    static ScrollArea none() { return {}; }
    static ScrollArea anyFlickable(qreal share = 0.5)
    {
        return {[](const QQuickItem* item) { return item->inherits("QQuickFlickable"); }, share};
    }
    // Lists laid out at full height inside the page do not scroll themselves.
    static ScrollArea interactiveFlickable(qreal share = 0.5)
    {
        return {[](const QQuickItem* item) {
                    return item->inherits("QQuickFlickable") && item->property("interactive").toBool();
                },
                share};
    }
    static ScrollArea named(const QString& name, qreal share = 1.0 / 3.0, qreal margin = 0)
    {
        return {[name](const QQuickItem* item) { return item->objectName() == name; }, share, margin};
    }
    static ScrollArea nameEndsWith(const QString& suffix, qreal share = 1.0 / 3.0)
    {
        return {[suffix](const QQuickItem* item) { return item->objectName().endsWith(suffix); }, share};
    }
};

class ScreenDriver {
public:
    // Shots land in build/screenshots/<prefix><name>.png, after `settleMs` for animations to end.
    void attach(QQuickWindow* window, QString shotPrefix, int settleMs = 450, ScrollArea scroll = ScrollArea::none())
    {
        m_window = window;
        m_prefix = std::move(shotPrefix);
        m_settleMs = settleMs;
        m_scroll = std::move(scroll);
        m_out = QDir(qEnvironmentVariable("ZARN_BIN_DIR") + QStringLiteral("/../screenshots"));
        m_out.mkpath(QStringLiteral("."));
    }
    void setScrollArea(ScrollArea scroll) { m_scroll = std::move(scroll); }
    // Time the click waits after scrolling, for the page to settle under the pointer.
    void setClickPause(int ms) { m_clickPauseMs = ms; }

    QQuickWindow* window() const { return m_window; }

    QString shoot(const QString& name) const
    {
        QTest::qWait(m_settleMs);
        const QImage image = m_window->grabWindow();
        expectIconsDrawn(m_window, __FILE__, __LINE__);
        expectTextsFollowLayout(m_window, __FILE__, __LINE__);
        const QString path = m_out.filePath(m_prefix + name + QStringLiteral(".png"));
        if (!image.save(path))
            qWarning("could not write %s", qPrintable(path));
        return path;
    }

    QQuickItem* find(const QString& name, QQuickItem* under = nullptr) const
    {
        return visibleItem(under ? under : m_window->contentItem(), name);
    }

    // The item's text, or a marker that names what is missing so a comparison failure says it.
    QString textOf(const QString& name, QQuickItem* under = nullptr) const
    {
        QQuickItem* item = find(name, under);
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }

    // Scrolls the page so the item is in view, as a person would before pressing it.
    void ensureVisible(QQuickItem* item) const
    {
        if (!m_scroll.matches)
            return;
        for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
            if (!m_scroll.matches(up))
                continue;
            auto* content = qvariant_cast<QQuickItem*>(up->property("contentItem"));
            const qreal y = item->mapToItem(content, QPointF()).y();
            const qreal most = std::max(0.0, up->property("contentHeight").toReal() - up->height());
            const qreal landing = up->height() * m_scroll.share + m_scroll.margin;
            up->setProperty("contentY", std::clamp(y - landing, 0.0, most));
            return;
        }
    }

    void click(QQuickItem* item) const
    {
        QVERIFY(item);
        const QString name = item->objectName();
        QPointer<QQuickItem> target(item);
        ensureVisible(item);
        waitUntilStill(target);
        // Found on a page on its way out, which went while we waited: the same control on the page
        // now shown.
        if (!target && !name.isEmpty())
            target = find(name);
        QVERIFY2(target, qPrintable(QStringLiteral("%1 went away before it could be pressed").arg(name)));
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    }

    // Waits the click pause, and longer while the item still moves (a page's entrance runs late on a
    // loaded machine), at most two seconds. Two looks at the item count as "still" only with an
    // animation step between them, or when none comes for a while (nothing animates): on a loaded
    // machine a step can come later than the pause, and the item would look still in mid-move.
    void waitUntilStill(const QPointer<QQuickItem>& item) const
    {
        if (m_clickPauseMs <= 0 || !item)
            return;
        int steps = 0;
        const auto counting = QObject::connect(m_window, &QQuickWindow::afterAnimating, m_window, [&steps] { ++steps; });
        QRectF at = item->mapRectToScene(item->boundingRect());
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000) {
            const int before = steps;
            QTest::qWait(m_clickPauseMs);
            for (int extra = 0; steps == before && extra < 2; ++extra)
                QTest::qWait(m_clickPauseMs);
            if (!item)
                break;
            const QRectF now = item->mapRectToScene(item->boundingRect());
            if (now == at)
                break;
            at = now;
        }
        QObject::disconnect(counting);
    }

    void keys(const QString& text) const
    {
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }

    // Clicks the field and replaces what it holds by typing `text`.
    void type(QQuickItem* field, const QString& text) const
    {
        QVERIFY(field);
        click(field);
        QTRY_VERIFY2(field->hasActiveFocus(), qPrintable(field->objectName()));
        QTest::keySequence(m_window, QKeySequence::SelectAll);
        QTest::keyClick(m_window, Qt::Key_Backspace);
        keys(text);
    }

private:
    QQuickWindow* m_window = nullptr;
    QString m_prefix;
    int m_settleMs = 450;
    int m_clickPauseMs = 50;
    ScrollArea m_scroll;
    QDir m_out;
};

}  // namespace zarn::test
