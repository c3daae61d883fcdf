#pragma once

#include "core/errors/result.h"
#include "features/home/domain/entities/machine_facts.h"

#include <QCoroTask>
#include <memory>

namespace zarn {

class SystemResourcesStream;

// The machine facts for the presentation layer.
class SystemRepository {
public:
    virtual ~SystemRepository() = default;
    // The facts gathered once; a gathering that raised an error is an UnknownFailure with its text.
    virtual QCoro::Task<Result<SystemInfoEntity>> getSystemInfo() = 0;
    // The refreshing stream of facts, for one listener; its errors are not mapped.
    virtual std::unique_ptr<SystemResourcesStream> streamSystemResources() = 0;
};

}  // namespace zarn
