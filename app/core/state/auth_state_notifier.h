#pragma once

#include <QCoroTask>
#include <QObject>
#include <optional>
#include "core/services/service_locator.h"

namespace zarn {

class SecureStorageService;

// Whether a backend API key is stored ("authStateProvider"). Read from the secure store once, when
// first asked, and kept for the life of the process.
class AuthStateNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool authenticated READ isAuthenticated NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
public:
    explicit AuthStateNotifier(SecureStorageService& secureStorage, QObject* parent = nullptr);

    // True when the backend key is present and non-empty. The first call reads the key; later calls
    // (also those made while that read runs) get the same answer. A failed read is rethrown.
    QCoro::Task<bool> value();
    // Starts the read when nothing has asked yet (for QML, which reads the properties).
    Q_INVOKABLE void load();

    bool isLoading() const { return m_loading; }
    bool isAuthenticated() const { return m_value.value_or(false); }
    const std::optional<bool>& result() const { return m_value; }
    QString error() const { return m_error; }

Q_SIGNALS:
    void stateChanged();

private:
    SecureStorageService& m_secureStorage;
    bool m_started = false;
    bool m_loading = false;
    std::optional<bool> m_value;
    QString m_error;
};

// The process-wide entry, over serviceLocator().get<SecureStorageService>().
AuthStateNotifier& authStateProvider();

}  // namespace zarn
