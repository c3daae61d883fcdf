#pragma once

#include "platform/secret_store.h"

#include <QCoroTimer>
#include <QMap>
#include <QStringList>
#include <memory>
#include <optional>

namespace zarn::test {

// An in-memory secret store. The test keeps the shared contents to look at and to make operations
// fail after the store itself has been handed to a service.
class FakeSecretStore : public SecretStore {
public:
    struct Contents {
        QMap<QString, QString> values;
        QStringList operations;  // "read k", "write k", "delete k", in call order
        std::optional<SecretStoreError> failure;  // every operation fails with it while set
        QString failOnlyKey;  // when not empty, only operations on this key fail
        int readDelayMs = 0;  // a read answers this late, as a keyring does, so that reads can overlap
    };

    explicit FakeSecretStore(std::shared_ptr<Contents> contents = std::make_shared<Contents>())
        : m_contents(std::move(contents))
    {
    }
    std::shared_ptr<Contents> contents() const { return m_contents; }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (m_contents->readDelayMs > 0) {
            m_contents->operations << QStringLiteral("read ") + key;
            co_await QCoro::sleepFor(std::chrono::milliseconds(m_contents->readDelayMs));
            throwIfFailing(key);
        } else {
            record(QStringLiteral("read "), key);
        }
        const auto it = m_contents->values.constFind(key);
        co_return it == m_contents->values.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        record(QStringLiteral("write "), key);
        m_contents->values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        record(QStringLiteral("delete "), key);
        m_contents->values.remove(key);
        co_return;
    }

private:
    void record(const QString& operation, const QString& key)
    {
        m_contents->operations << operation + key;
        throwIfFailing(key);
    }
    void throwIfFailing(const QString& key)
    {
        if (m_contents->failure && (m_contents->failOnlyKey.isEmpty() || m_contents->failOnlyKey == key))
            throw *m_contents->failure;
    }

    std::shared_ptr<Contents> m_contents;
};

}  // namespace zarn::test
