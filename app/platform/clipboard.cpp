/*
 * Hands text to Qt's clipboard, or does nothing when Qt returns none.
 */
#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace zarn {

void SystemClipboard::setText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

}  // namespace zarn
