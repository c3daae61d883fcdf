#pragma once

#include <QAnyStringView>
#include <QQuickItem>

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

}  // namespace zarn::test
