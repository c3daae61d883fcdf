#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zarn {

class StorageService;

// The reset of the shipped MCP servers: removes the flag that says they were prepared, so that the
// next start prepares them again. Nothing runs now; the user restarts the application.
class BundledServersReset : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    // The installed preferences store (SettingsPageServices) unless given.
    explicit BundledServersReset(QObject* parent = nullptr);
    BundledServersReset(StorageService* preferences, QObject* parent = nullptr);

    bool running() const { return m_running; }

    Q_INVOKABLE void reset();
    // The same, awaitable; true when the flag is gone.
    QCoro::Task<bool> resetFlag();

Q_SIGNALS:
    void runningChanged();
    void succeeded();
    // The store's own failure text.
    void failed(const QString& error);

private:
    StorageService* m_preferences;
    bool m_running = false;
};

}  // namespace zarn
