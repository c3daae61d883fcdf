/*
 * Adapts a SystemDataSource to the domain's SystemRepository, mapping errors of the single
 * gathering into a Result.
 */
#pragma once

#include "features/home/data/datasources/system_data_source.h"
#include "features/home/domain/repositories/system_repository.h"

namespace zarn {

class SystemRepositoryImpl : public SystemRepository {
public:
    explicit SystemRepositoryImpl(std::shared_ptr<SystemDataSource> source) : m_source(std::move(source)) {}

    QCoro::Task<Result<SystemInfoEntity>> getSystemInfo() override;
    // Passed through unchanged: the caller owns the stream, and a failure arrives as a signal of
    // the stream, not as a Result.
    std::unique_ptr<SystemResourcesStream> streamSystemResources() override { return m_source->streamSystemResources(); }

private:
    std::shared_ptr<SystemDataSource> m_source;
};

// The process-wide repository over this machine's facilities ("systemRepositoryProvider").
std::shared_ptr<SystemRepository> systemRepositoryProvider();

}  // namespace zarn
