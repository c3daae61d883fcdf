#include "fire_and_forget.h"

#include "../services/error_handler_service.h"
#include "core/services/service_locator.h"

namespace zarn {

namespace {

QCoro::Task<> guarded(QCoro::Task<> task, ErrorHandlerService* errors)
{
    try {
        co_await std::move(task);
    } catch (...) {
        errors->handlePlatformError(std::current_exception());
    }
}

}  // namespace

void fireAndForget(QCoro::Task<> task, ErrorHandlerService& errors)
{
    // A QCoro task keeps running when its handle is dropped.
    guarded(std::move(task), &errors);
}

void fireAndForget(QCoro::Task<> task) { fireAndForget(std::move(task), serviceLocator().get<ErrorHandlerService>()); }

}  // namespace zarn
