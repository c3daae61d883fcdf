#pragma once

#include <QList>
#include <QStringView>

namespace zarn {

// Hands each line of a qmldir file's text to `use` as its words.
template <typename Use>
void forEachQmldirLine(QStringView qmldir, Use use)
{
    for (QStringView line : qmldir.split(u'\n'))
        use(line.trimmed().split(u' ', Qt::SkipEmptyParts));
}

}  // namespace zarn
