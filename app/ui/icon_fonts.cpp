#include "icon_fonts.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QResource>
#include <QStringList>

namespace zarn {

namespace {

// The font's family, or the expected name when the font cannot be registered (the icons then show their
// names, which says what is missing).
QString registerFont(const QString& path, const QString& expectedFamily)
{
    const QResource resource(path);
    int id = -1;
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
        // The resource lives as long as the process: the database may point at it.
        id = QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), static_cast<qsizetype>(resource.size())));
    else
        id = QFontDatabase::addApplicationFont(path);
    return QFontDatabase::applicationFontFamilies(id).value(0, expectedFamily);
}

}  // namespace

QString IconFonts::filled()
{
    static const QString family =
        registerFont(QStringLiteral(":/Zarn/fonts/MaterialIcons-Regular.ttf"), QStringLiteral("ZARN Material Icons"));
    return family;
}

QString IconFonts::outlined()
{
    static const QString family = registerFont(QStringLiteral(":/Zarn/fonts/MaterialIconsOutlined-Regular.ttf"),
                                               QStringLiteral("ZARN Material Icons Outlined"));
    return family;
}

}  // namespace zarn
