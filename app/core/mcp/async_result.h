#pragma once

#include <QTimer>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace zarn::mcp {

struct Done {};

// A one-shot result that coroutines await and event handlers settle (a response arriving, a time-out,
// a close). Waiters resume from the event loop, never inside the handler that settled it, so a resumed
// coroutine may freely delete the object whose signal settled it. Any number may wait for a `Done`
// (a shared renewal or close: each gets its answer); a value is moved to its one waiter.
// Copies share one state. Use on one thread.
template <typename T>
class AsyncResult {
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
        bool done = false;
    };

public:
    bool isDone() const { return m_state->done; }

    void resolve(T value)
    {
        if (m_state->done)
            return;
        m_state->value = std::move(value);
        finish();
    }

    void reject(std::exception_ptr error)
    {
        if (m_state->done)
            return;
        m_state->error = error;
        finish();
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
        T await_resume()
        {
            if (state->error)
                std::rethrow_exception(state->error);
            if constexpr (std::is_same_v<T, Done>)
                return *state->value;
            else
                return std::move(*state->value);
        }
    };

    // co_await result.wait(): the value, or the error rethrown.
    Awaiter wait() const { return Awaiter{m_state}; }

private:
    void finish()
    {
        m_state->done = true;
        for (std::coroutine_handle<> handle : std::exchange(m_state->waiters, {}))
            QTimer::singleShot(0, [handle]() { handle.resume(); });
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace zarn::mcp
