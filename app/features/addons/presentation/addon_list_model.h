#pragma once

#include "core/services/addon/base_addon_service.h"

#include <QAbstractListModel>
#include <QColor>
#include <memory>
#include <vector>

namespace zarn {

// The label and colour of a lifecycle state on the add-ons screen.
struct AddonStateChip {
    QString label;
    QColor color;
};
AddonStateChip addonStateChip(AddonState state);

// The controls an add-on's card offers in its state.
struct AddonControls {
    bool openMonitor = false;
    bool configure = false;
    bool install = false;
    bool enable = false;
    bool disable = false;
    bool uninstall = false;
    bool operator==(const AddonControls&) const = default;
};
AddonControls addonControls(const QString& id, AddonState state);

// One row per registered add-on, diffed by id so that the cards survive updates.
class AddonListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role {
        AddonIdRole = Qt::UserRole + 1,
        NameRole,
        SubtitleRole,
        StateNameRole,
        StateLabelRole,
        StateColorRole,
        ShowOpenMonitorRole,
        ShowConfigureRole,
        ShowInstallRole,
        ShowEnableRole,
        ShowDisableRole,
        ShowUninstallRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setAddons(const std::vector<std::shared_ptr<Addon>>& addons);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    struct Row {
        QString id;
        QString name;
        QString version;
        AddonState state = AddonState::notInstalled;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> m_rows;
};

}  // namespace zarn
