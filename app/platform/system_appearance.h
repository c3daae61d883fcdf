#pragma once

#include <QDBusMessage>
#include <QObject>

namespace zarn {

// The desktop's light/dark preference. Qt 6.4 has no API for it, so it sits behind this interface:
// `FreedesktopSystemAppearance` on Linux desktops, `FixedSystemAppearance` for tests and for
// machines without a desktop session.
class SystemAppearance : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool prefersDark READ prefersDark NOTIFY prefersDarkChanged)
public:
    using QObject::QObject;
    ~SystemAppearance() override;

    virtual bool prefersDark() const = 0;

Q_SIGNALS:
    void prefersDarkChanged();
};

// A preference that changes only when told to.
class FixedSystemAppearance : public SystemAppearance {
    Q_OBJECT
public:
    explicit FixedSystemAppearance(bool dark = false, QObject* parent = nullptr) : SystemAppearance(parent), m_dark(dark) {}

    bool prefersDark() const override { return m_dark; }
    void setPrefersDark(bool dark)
    {
        if (dark == m_dark)
            return;
        m_dark = dark;
        Q_EMIT prefersDarkChanged();
    }

private:
    bool m_dark;
};

// The freedesktop appearance setting ("org.freedesktop.appearance" "color-scheme": 1 prefers dark,
// 2 prefers light, 0 no preference) read from the desktop portal over the session bus, and followed
// while it changes. Light until the portal answers, and light when nothing answers.
class FreedesktopSystemAppearance : public SystemAppearance {
    Q_OBJECT
public:
    explicit FreedesktopSystemAppearance(QObject* parent = nullptr);

    // Opens the session bus connection that the constructor uses, from any thread: the interface
    // thread otherwise waits for the bus's handshake.
    static void connectBus();

    bool prefersDark() const override { return m_dark; }

    // The preference a "color-scheme" value stands for.
    static bool isDarkValue(uint colorScheme) { return colorScheme == 1; }

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage& message);

private:
    void apply(const QVariant& value);

    bool m_dark = false;
};

}  // namespace zarn
