/*
 * Keeps a list of input rows in step with the provider's state without losing what the user is
 * typing. Each stateChanged runs sync(), which removes, inserts, moves or updates single rows
 * instead of resetting the model, so the view can keep its fields. edit() changes just the row's
 * text; saveInput() passes that text to the provider, and the stored value returns through the
 * state and sync(), which ends the row's edited status.
 */
#include "secure_input_list_model.h"

#include "core/utils/fire_and_forget.h"
#include "features/mcp_management/domain/input_requirements.h"
#include "multi_mcp_notifier.h"

namespace zarn {

QVariant SecureInputListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row& r = m_rows[std::size_t(index.row())];
    switch (role) {
    case InputIdRole: return r.input.id;
    case InputTypeRole: return r.input.type;
    case DescriptionRole: return r.input.description.value_or(QString());
    case PasswordRole: return r.input.password;
    case FieldTextRole: return r.text;
    case EditedRole: return r.edited();
    // Not a fixed property of the input: it turns false once no server is waiting for the value
    // any more.
    case RequiredRole: return !r.requiredBy.isEmpty();
    case RequiredByRole: return r.requiredBy;
    default: return {};
    }
}

QHash<int, QByteArray> SecureInputListModel::roleNames() const
{
    return {{InputIdRole, "inputId"}, {InputTypeRole, "inputType"}, {DescriptionRole, "inputDescription"},
            {PasswordRole, "password"}, {FieldTextRole, "fieldText"}, {EditedRole, "edited"},
            {RequiredRole, "isRequired"}, {RequiredByRole, "requiredBy"}};
}

void SecureInputListModel::setProvider(MultiMcpNotifier* provider)
{
    if (provider == m_provider)
        return;
    // Without this, the former provider's changes would keep triggering sync().
    if (m_providerConnection)
        disconnect(m_providerConnection);
    m_provider = provider;
    if (provider)
        m_providerConnection = connect(provider, &MultiMcpNotifier::stateChanged, this, &SecureInputListModel::sync);
    Q_EMIT providerChanged();
    // Fills the rows at once instead of waiting for the next state change; with a null provider it
    // empties them.
    sync();
}

QString SecureInputListModel::emptyText() const { return m_emptyText; }

int SecureInputListModel::indexOf(const QString& id) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].input.id == id)
            return int(i);
    return -1;
}

void SecureInputListModel::sync()
{
    std::vector<McpInputConfig> inputs;
    InputValues values;
    std::vector<McpServerConfig> servers;
    bool hasConfiguration = false;
    if (m_provider) {
        inputs = m_provider->state().inputs;
        values = m_provider->state().inputValues;
        servers = m_provider->state().servers;
        hasConfiguration = m_provider->state().hasConfiguration;
    }
    const int oldCount = count();

    // Rows whose input is gone.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        // The loop runs backwards so that erasing row i does not shift the rows still to be
        // checked.
        const QString id = m_rows[std::size_t(i)].input.id;
        if (std::none_of(inputs.begin(), inputs.end(), [&](const McpInputConfig& in) { return in.id == id; })) {
            beginRemoveRows({}, i, i);
            m_rows.erase(m_rows.begin() + i);
            endRemoveRows();
        }
    }
    // Then each input at its place: moved there, updated in place, or inserted.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const McpInputConfig& input = inputs[i];
        // A missing entry and an entry without a value both become an empty string here.
        const QString stored = values.value(input.id).value_or(QString());
        const QStringList requiredBy = serversMissingInput(input.id, servers, values);
        const int at = indexOf(input.id);
        if (at < 0) {
            beginInsertRows({}, int(i), int(i));
            // Stored value and text start out equal, so a new row is not edited.
            m_rows.insert(m_rows.begin() + std::ptrdiff_t(i), Row{input, stored, stored, requiredBy});
            endInsertRows();
            continue;
        }
        // Rows before i are already in their final place, so with distinct ids a row found
        // elsewhere lies further down and moves up. That makes i a valid destination for
        // beginMoveRows. For rows A, B, C and inputs C, A, B, C moves from 2 to 0, after which A
        // and B already fit.
        if (std::size_t(at) != i) {
            beginMoveRows({}, at, at, {}, int(i));
            Row moved = std::move(m_rows[std::size_t(at)]);
            m_rows.erase(m_rows.begin() + at);
            m_rows.insert(m_rows.begin() + std::ptrdiff_t(i), std::move(moved));
            endMoveRows();
        }
        Row& row = m_rows[i];
        Row next = row;
        next.input = input;
        next.requiredBy = requiredBy;
        // Only a new stored value replaces what the field shows; typed text survives anything else.
        if (stored != row.stored) {
            // With "a" stored and "ab" typed, an unrelated change keeps "ab". Once "ab" is saved,
            // both values become "ab" and edited() is false.
            next.stored = stored;
            next.text = stored;
        }
        // State changes are frequent and mostly concern other things, so an unchanged row sends no
        // dataChanged.
        if (next.input == row.input && next.stored == row.stored && next.text == row.text && next.requiredBy == row.requiredBy)
            continue;
        row = std::move(next);
        const QModelIndex index = createIndex(int(i), 0);
        Q_EMIT dataChanged(index, index);
    }

    // Sent once, after the rows are final; one removal plus one insertion leaves the count equal
    // and sends nothing.
    if (count() != oldCount)
        Q_EMIT countChanged();
    const QString emptyText = hasConfiguration ? QStringLiteral("No additional inputs are required for the current configuration.")
                                               : QStringLiteral("Load a configuration to see any required credentials or headers.");
    if (emptyText != m_emptyText) {
        m_emptyText = emptyText;
        Q_EMIT emptyTextChanged();
    }
}

void SecureInputListModel::edit(const QString& id, const QString& text)
{
    const int at = indexOf(id);
    // Setting the text a row already has emits nothing, so a field that echoes its own value back
    // cannot start a loop.
    if (at < 0 || m_rows[std::size_t(at)].text == text)
        return;
    m_rows[std::size_t(at)].text = text;
    const QModelIndex index = createIndex(at, 0);
    Q_EMIT dataChanged(index, index, {FieldTextRole, EditedRole});
}

void SecureInputListModel::save(const QString& id) { fireAndForget(saveInput(id)); }

// The id is taken by value because it is used again after the await, when a caller's reference
// might be dangling.
QCoro::Task<bool> SecureInputListModel::saveInput(QString id)
{
    // Model and provider can both be destroyed while the store is pending, hence the guarded
    // pointers.
    const QPointer<SecureInputListModel> self(this);
    const QPointer<MultiMcpNotifier> provider(m_provider);
    const int at = indexOf(id);
    if (at < 0 || !provider)
        co_return false;
    // Copied before the await, since a sync() in between can move or erase the row.
    const QString text = m_rows[std::size_t(at)].text;
    const bool stored = co_await provider->updateInputValue(id, text);
    // If the model has gone, the answer is false even when the value was stored, and no signal is
    // sent.
    if (!self || !stored)
        co_return false;
    Q_EMIT saved(id + QStringLiteral(" saved"));
    co_return true;
}

}  // namespace zarn
