/*
 * Holds a failure at variant index 0 or a value at index 1, and the accessors and fold choose by
 * that index.
 */
#pragma once

#include "failure.h"

#include <utility>
#include <variant>

namespace zarn {

// Either a failure or a value: what every repository and use case returns.
template <typename T>
class Result {
public:
    Result(T value) : m_data(std::in_place_index<1>, std::move(value)) {}
    Result(Failure failure) : m_data(std::in_place_index<0>, std::move(failure)) {}
    // Stores a derived failure as a plain Failure, keeping its kind, message, code and status.
    template <typename F, typename = std::enable_if_t<std::is_base_of_v<Failure, F> && !std::is_same_v<F, Failure>>>
    Result(F failure) : m_data(std::in_place_index<0>, Failure(std::move(failure)))
    {
    }

    bool isSuccess() const { return m_data.index() == 1; }
    bool isFailure() const { return m_data.index() == 0; }

    // Check isSuccess() first: on a failure this throws std::bad_variant_access.
    const T& value() const& { return std::get<1>(m_data); }
    T&& value() && { return std::get<1>(std::move(m_data)); }
    const Failure& failure() const { return std::get<0>(m_data); }

    // Applies onFailure or onValue, whichever the result holds.
    template <typename OnFailure, typename OnValue>
    auto fold(OnFailure&& onFailure, OnValue&& onValue) const
    {
        // Both callbacks need compatible return types, since they are the two arms of one
        // conditional expression.
        return isFailure() ? onFailure(failure()) : onValue(value());
    }

private:
    std::variant<Failure, T> m_data;
};

// Fills the value slot when success carries no data, as a variant cannot hold void.
struct Unit {
    bool operator==(const Unit&) const = default;
};

using VoidResult = Result<Unit>;

}  // namespace zarn
