#pragma once

#include <QCoroTask>

namespace zarn {

class ErrorHandlerService;

// Starts a task nobody awaits. QCoro drops the exception of such a task silently, so this awaits it
// and hands any exception to the error capture's platform hook.
void fireAndForget(QCoro::Task<> task);
void fireAndForget(QCoro::Task<> task, ErrorHandlerService& errors);

template <typename T>
void fireAndForget(QCoro::Task<T> task)
{
    fireAndForget([](QCoro::Task<T> inner) -> QCoro::Task<> { co_await std::move(inner); }(std::move(task)));
}

}  // namespace zarn
