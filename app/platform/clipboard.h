#pragma once

#include <QString>

namespace zarn {

// The system clipboard, for text only. Whatever is put there stays until the user (or another program)
// replaces it: nothing here clears it on a timer.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
};

// The desktop's clipboard through Qt (needs a running QGuiApplication).
class SystemClipboard : public Clipboard {
public:
    void setText(const QString& text) override;
};

}  // namespace zarn
