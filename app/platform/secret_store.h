#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>

namespace zarn {

// The encrypted key-value store of the user's account, as the platform gives it. Every value is
// text. Implementations throw SecretStoreError when the store cannot be used.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // None when the key has no entry.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Deleting a key that has no entry is no error.
    virtual QCoro::Task<> remove(QString key) = 0;
};

class SecretStoreError : public std::runtime_error {
public:
    enum class Kind {
        Unavailable,   // no Secret Service (or no session bus) to talk to
        AccessDenied,  // the store refused, e.g. a locked keyring whose unlock was dismissed
        Failed,        // anything else
    };
    SecretStoreError(Kind kind, const QString& message)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message)
    {
    }
    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }

    // The error for a failure the store described only in words (libsecret's messages): a missing
    // bus or Secret Service, a keyring that could not be unlocked, or anything else.
    static SecretStoreError fromDetail(const QString& detail);

private:
    Kind m_kind;
    QString m_message;
};

}  // namespace zarn
