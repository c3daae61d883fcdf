#pragma once

#include <QString>
#include <optional>

namespace zarn {

// An asynchronous value: loading, data or error. Going back to loading, or failing, keeps the data
// it had, so a screen can go on showing it.
template <typename T>
class AsyncValue {
public:
    enum class Status { Loading, Data, Error };

    static AsyncValue loading() { return AsyncValue(Status::Loading, std::nullopt, {}); }
    static AsyncValue data(T value) { return AsyncValue(Status::Data, std::move(value), {}); }
    static AsyncValue error(QString message) { return AsyncValue(Status::Error, std::nullopt, std::move(message)); }

    AsyncValue toLoading() const { return AsyncValue(Status::Loading, m_value, {}); }
    AsyncValue toError(QString message) const { return AsyncValue(Status::Error, m_value, std::move(message)); }
    AsyncValue toData(T value) const { return data(std::move(value)); }

    Status status() const { return m_status; }
    bool isLoading() const { return m_status == Status::Loading; }
    bool hasError() const { return m_status == Status::Error; }
    bool hasValue() const { return m_value.has_value(); }
    const std::optional<T>& value() const { return m_value; }
    const QString& errorMessage() const { return m_error; }

    bool operator==(const AsyncValue&) const = default;

private:
    AsyncValue(Status status, std::optional<T> value, QString error)
        : m_status(status), m_value(std::move(value)), m_error(std::move(error))
    {
    }

    Status m_status;
    std::optional<T> m_value;
    QString m_error;
};

}  // namespace zarn
