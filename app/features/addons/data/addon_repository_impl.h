/*
 * Declares the repository that works through an AddonLocalDataSource and reports its exceptions as
 * failures.
 */
#pragma once

#include "addon_local_data_source.h"
#include "addon_repository.h"

namespace zarn {

class AddonRepositoryImpl : public AddonRepository {
public:
    explicit AddonRepositoryImpl(AddonLocalDataSource& dataSource);

    QCoro::Task<VoidResult> saveAddon(std::shared_ptr<Addon> addon) override;
    QCoro::Task<VoidResult> updateAddonState(QString id, AddonState state) override;
    QCoro::Task<VoidResult> updateAddonConfig(QString id, QVariantMap configuration, QStringList secureKeys) override;
    QCoro::Task<VoidResult> deleteAddon(QString id) override;
    QCoro::Task<Result<std::optional<StoredAddon>>> loadAddon(QString id) override;

private:
    // Held by reference, not owned: the data source must outlive the repository and each of its
    // coroutines still running.
    AddonLocalDataSource& m_dataSource;
};

}  // namespace zarn
