#pragma once

#include <QTimer>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

namespace zarn::mcp {

// A one-shot result that one coroutine awaits and event handlers settle (a response arriving, a
// time-out, a close). The waiter resumes from the event loop, never inside the handler that settled
// it, so a resumed coroutine may freely delete the object whose signal settled it.
// Copies share one state. Use on one thread.
template <typename T>
class AsyncResult {
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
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
        void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
        T await_resume()
        {
            if (state->error)
                std::rethrow_exception(state->error);
            return std::move(*state->value);
        }
    };

    // co_await result.wait(): the value, or the error rethrown.
    Awaiter wait() const { return Awaiter{m_state}; }

private:
    void finish()
    {
        m_state->done = true;
        if (auto handle = m_state->waiter) {
            m_state->waiter = {};
            QTimer::singleShot(0, [handle]() { handle.resume(); });
        }
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

struct Done {};

}  // namespace zarn::mcp
