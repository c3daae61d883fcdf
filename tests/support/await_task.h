#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <optional>
#include <stdexcept>

namespace zarn::test {

// Runs a task to its end on a local event loop and hands back its value or rethrows its exception.
// (QCoro::waitFor neither rethrows nor returns when the task throws.)
template <typename T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = 30000)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    [[maybe_unused]] std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto runner = [&](QCoro::Task<T> inner) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await inner;
            else
                result.emplace(co_await inner);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner(std::move(task));
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done)
        throw std::runtime_error("the awaited task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// The exception of type E that a task ends with, or none when it ends well. Any other failure
// propagates.
template <typename E, typename T>
std::optional<E> thrownBy(QCoro::Task<T> task, int timeoutMs = 30000)
{
    try {
        awaitTask(std::move(task), timeoutMs);
    } catch (const E& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace zarn::test
