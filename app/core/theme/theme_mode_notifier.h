#pragma once

#include "core/state/state_notifier.h"

namespace zarn {

// Which theme is in force: the operating system's choice, light or dark. Held in memory only:
// every start begins with System.
class ThemeModeNotifier : public StateNotifier<int> {
    Q_OBJECT
    Q_PROPERTY(Mode state READ mode WRITE setMode NOTIFY stateChanged)
public:
    enum Mode { System, Light, Dark };
    Q_ENUM(Mode)

    explicit ThemeModeNotifier(QObject* parent = nullptr) : StateNotifier<int>(System, parent) {}

    Mode mode() const { return static_cast<Mode>(state()); }
    Q_INVOKABLE void setMode(Mode mode)
    {
        if (mode != this->mode())
            setState(mode);
    }
    // Dark when the mode is light; light otherwise, also from System.
    Q_INVOKABLE void toggleTheme() { setMode(mode() == Light ? Dark : Light); }
};

}  // namespace zarn
