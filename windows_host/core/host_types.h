#pragma once

#include <cstdint>

namespace zarn::host {

// A handle of the window system (a window handle on Windows, a window object on Linux); 0 is none.
using NativeHandle = std::uintptr_t;

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// Edges, as the window system reports rectangles (right and bottom are exclusive).
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// The messages the window logic tells apart; everything else is `other`.
enum class MessageKind { destroy, dpiChanged, size, activate, colourChange, fontChange, other };

struct WindowMessage {
    MessageKind kind = MessageKind::other;
    Rect suggested;  // dpiChanged: the rectangle the system suggests
    // The message as the window system gave it, for the engine's own hook.
    NativeHandle window = 0;
    unsigned id = 0;
    std::uintptr_t first = 0;
    std::intptr_t second = 0;
};

}  // namespace zarn::host
