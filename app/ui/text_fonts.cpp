/*
 * Builds a font of a given pixel size that tries monospace first, then emoji.
 */
#include "text_fonts.h"

#include <QStringList>

namespace zarn {

QFont TextFonts::monospace(int pixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("monospace"), QStringLiteral("emoji")});
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace zarn
