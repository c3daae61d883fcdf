#pragma once

#include "platform/clipboard.h"

#include <QStringList>

namespace zarn::test {

// Keeps every text put on it, newest last.
class FakeClipboard : public Clipboard {
public:
    QStringList texts;
    void setText(const QString& text) override { texts << text; }
    QString text() const { return texts.isEmpty() ? QString() : texts.last(); }
};

}  // namespace zarn::test
