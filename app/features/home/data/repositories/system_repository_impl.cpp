/*
 * Gathers the machine facts through the data source and hands them on as a Result, turning
 * anything thrown on the way into an UnknownFailure, and builds the one shared repository on first
 * use.
 */
#include "system_repository_impl.h"

#include "core/errors/exceptions.h"

namespace zarn {

QCoro::Task<Result<SystemInfoEntity>> SystemRepositoryImpl::getSystemInfo()
{
    std::optional<SystemInfoEntity> facts;
    QString error;
    try {
        facts = co_await m_source->getSystemInfo();
    } catch (...) {
        error = exceptionText(std::current_exception());
    }
    // An empty facts can only mean that the handler ran, so error is set here.
    if (facts)
        co_return Result<SystemInfoEntity>(std::move(*facts));
    co_return Result<SystemInfoEntity>(UnknownFailure(error));
}

std::shared_ptr<SystemRepository> systemRepositoryProvider()
{
    static const std::shared_ptr<SystemRepository> repository = std::make_shared<SystemRepositoryImpl>(
        std::make_shared<SystemDataSourceImpl>(MachineFactsPlatform::thisMachine()));
    return repository;
}

}  // namespace zarn
