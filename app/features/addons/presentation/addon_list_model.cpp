/*
 * Presents the add-ons as list rows and derives each row's chip, subtitle and buttons from the
 * stored id, version and state. setAddons compares the new list with the current rows and
 * announces single removals, insertions, moves and changes, so that views can keep the delegates
 * of rows that stay. Rows are matched by id alone, so the ids in a list must be unique.
 */
#include "addon_list_model.h"

#include "features/addons/data/wazuh_addon.h"

#include <algorithm>

namespace zarn {

AddonStateChip addonStateChip(AddonState state)
{
    const QColor orange(0xFF, 0x98, 0x00);
    const QColor blue(0x21, 0x96, 0xF3);
    const QColor blueGrey(0x60, 0x7D, 0x8B);
    const QColor green(0x4C, 0xAF, 0x50);
    const QColor grey(0x9E, 0x9E, 0x9E);
    const QColor red(0xF4, 0x43, 0x36);
    switch (state) {
    case AddonState::notInstalled: return {QStringLiteral("Not Installed"), orange};
    case AddonState::downloading: return {QStringLiteral("Downloading"), blue};
    case AddonState::installing: return {QStringLiteral("Installing"), blue};
    case AddonState::installed: return {QStringLiteral("Installed"), blueGrey};
    case AddonState::enabling: return {QStringLiteral("Enabling"), blue};
    case AddonState::enabled: return {QStringLiteral("Enabled"), green};
    case AddonState::disabling: return {QStringLiteral("Disabling"), blue};
    case AddonState::disabled: return {QStringLiteral("Disabled"), grey};
    case AddonState::updating: return {QStringLiteral("Updating"), blue};
    case AddonState::uninstalling: return {QStringLiteral("Uninstalling"), blue};
    case AddonState::error: return {QStringLiteral("Error"), red};
    }
    // Reached only by a value outside the enumeration. With no default case above, a compiler can
    // warn when a new state is left out.
    return {QStringLiteral("Error"), red};
}

AddonControls addonControls(const QString& id, AddonState state)
{
    // In a passing state such as installing or disabling, configure is the only control left on.
    AddonControls controls;
    controls.openMonitor = id == QLatin1String(WazuhAddon::kId) && state == AddonState::enabled;
    controls.configure = state != AddonState::notInstalled;
    controls.install = state == AddonState::notInstalled;
    // An add-on whose enable failed (no address yet) can be enabled again once configured.
    controls.enable = state == AddonState::installed || state == AddonState::disabled || state == AddonState::error;
    controls.disable = state == AddonState::enabled;
    // An enabled add-on gets no uninstall: it has to be disabled first.
    controls.uninstall = state == AddonState::installed || state == AddonState::disabled || state == AddonState::error;
    return controls;
}

void AddonListModel::setAddons(const std::vector<std::shared_ptr<Addon>>& addons)
{
    // Rows hold copied values, not the add-ons. An add-on's state changes in place, and only a
    // copy of the old one lets the comparison below notice it.
    std::vector<Row> next;
    for (const std::shared_ptr<Addon>& addon : addons)
        next.push_back({addon->manifest().id, addon->manifest().name, addon->manifest().version, addon->state()});
    const int before = rowCount();
    // Rows that went, then rows that came or moved, then the ones that changed in place.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        // Going from the last row to the first keeps the indexes still to be visited right after
        // an erase.
        const QString id = m_rows[std::size_t(i)].id;
        if (std::none_of(next.begin(), next.end(), [&](const Row& row) { return row.id == id; })) {
            beginRemoveRows({}, i, i);
            m_rows.erase(m_rows.begin() + i);
            endRemoveRows();
        }
    }
    // Before step i, rows 0 to i-1 already match `next`. From [A, B, C] to [C, A, D]: B was
    // removed above, C moves from 1 to 0, A is then in place at 1, and D is inserted at 2.
    for (std::size_t i = 0; i < next.size(); ++i) {
        // Rows before i are settled, so the search starts at i. Once i reaches the row count it
        // finds nothing, and the row is inserted at the end.
        const auto found = std::find_if(m_rows.begin() + qsizetype(std::min(i, m_rows.size())), m_rows.end(),
                                        [&](const Row& row) { return row.id == next[i].id; });
        if (found == m_rows.end()) {
            beginInsertRows({}, int(i), int(i));
            m_rows.insert(m_rows.begin() + qsizetype(i), next[i]);
            endInsertRows();
            continue;
        }
        const int from = int(found - m_rows.begin());
        if (from != int(i)) {
            // The row found lies behind i, so moves only go towards the front. For these the
            // destination is the final index; beginMoveRows counts it before the move, so a move
            // towards the end would need one more.
            beginMoveRows({}, from, from, {}, int(i));
            // Copied first, because the erase destroys the row and makes `found` invalid.
            Row row = *found;
            m_rows.erase(found);
            m_rows.insert(m_rows.begin() + qsizetype(i), row);
            endMoveRows();
        }
        // A row that was just moved is checked too, as its state may have changed as well. No
        // roles are named, so views refresh all of them, including the chip and buttons that
        // follow from the state.
        if (!(m_rows[i] == next[i])) {
            m_rows[i] = next[i];
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
    }
    // Compared with the count at the start, so one call sends at most one signal, and none when
    // one add-on replaces another.
    if (rowCount() != before)
        Q_EMIT countChanged();
}

int AddonListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant AddonListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
    // Worked out on each read, so a new state in the row is enough to change every button.
    const AddonControls controls = addonControls(row.id, row.state);
    switch (role) {
    case AddonIdRole: return row.id;
    case NameRole: return row.name;
    case SubtitleRole: return row.id + QStringLiteral(" • v") + row.version;
    case StateNameRole: return addonStateName(row.state);
    case StateLabelRole: return addonStateChip(row.state).label;
    case StateColorRole: return addonStateChip(row.state).color;
    case ShowOpenMonitorRole: return controls.openMonitor;
    case ShowConfigureRole: return controls.configure;
    case ShowInstallRole: return controls.install;
    case ShowEnableRole: return controls.enable;
    case ShowDisableRole: return controls.disable;
    case ShowUninstallRole: return controls.uninstall;
    default: return {};
    }
}

// QML delegates bind to these names, so a rename here has to be made there too.
QHash<int, QByteArray> AddonListModel::roleNames() const
{
    return {{AddonIdRole, "addonId"},
            {NameRole, "name"},
            {SubtitleRole, "subtitle"},
            {StateNameRole, "stateName"},
            {StateLabelRole, "stateLabel"},
            {StateColorRole, "stateColor"},
            {ShowOpenMonitorRole, "showOpenMonitor"},
            {ShowConfigureRole, "showConfigure"},
            {ShowInstallRole, "showInstall"},
            {ShowEnableRole, "showEnable"},
            {ShowDisableRole, "showDisable"},
            {ShowUninstallRole, "showUninstall"}};
}

}  // namespace zarn
