/*
 * Loads one add-on's manifest fields into an editable list model, checks that the required ones
 * are filled in, and hands the trimmed texts to the add-ons holder. Setting the id loads the
 * fields; later registry changes refresh only whether enabling is offered, so typed text survives
 * them. A save validates, then runs a coroutine that configures, enables if asked and signals the
 * end. The saving flag covers that whole run and keeps a second save out.
 */
#include "addon_configuration_form.h"

#include "core/services/addon/addon_registry.h"
#include "core/utils/fire_and_forget.h"
#include "core/services/service_locator.h"

namespace zarn {

void AddonConfigFieldModel::setFields(std::vector<Field> fields)
{
    beginResetModel();
    m_fields = std::move(fields);
    endResetModel();
}

void AddonConfigFieldModel::setText(int row, const QString& text)
{
    // The equality test ends the round trip when a text field writes back the value it was just
    // given. The message under the field stays until the next validate.
    if (row < 0 || row >= rowCount() || m_fields[std::size_t(row)].text == text)
        return;
    m_fields[std::size_t(row)].text = text;
    Q_EMIT dataChanged(index(row), index(row), {TextRole});
}

bool AddonConfigFieldModel::validate()
{
    bool valid = true;
    // Doesn't stop at the first error, so that one attempt marks every missing field.
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        Field& field = m_fields[i];
        // A text of blanks passes: only an empty one is missing.
        const QString message = field.field.required && field.text.isEmpty() ? QStringLiteral("Required") : QString();
        if (!message.isEmpty())
            valid = false;
        if (message != field.errorText) {
            field.errorText = message;
            Q_EMIT dataChanged(index(int(i)), index(int(i)), {ErrorTextRole});
        }
    }
    return valid;
}

int AddonConfigFieldModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_fields.size()); }

QVariant AddonConfigFieldModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Field& field = m_fields[std::size_t(index.row())];
    switch (role) {
    case KeyRole: return field.field.key;
    case LabelRole: return field.field.label;
    case DescriptionRole: return field.field.description;
    case FieldTypeRole: return field.field.type;
    case MaskedRole: return field.field.type == QLatin1String("secure_string");
    case InputHintsRole: {
        // Hints only steer the input method. validate doesn't look at the type, so a number field
        // may still hold other text.
        Qt::InputMethodHints hints = Qt::ImhNone;
        if (field.field.type == QLatin1String("number"))
            hints = Qt::ImhDigitsOnly;
        else if (field.field.type == QLatin1String("url"))
            hints = Qt::ImhUrlCharactersOnly;
        else if (field.field.type == QLatin1String("secure_string"))
            hints = Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
        return int(hints);
    }
    case TextRole: return field.text;
    case ErrorTextRole: return field.errorText;
    default: return {};
    }
}

QHash<int, QByteArray> AddonConfigFieldModel::roleNames() const
{
    return {{KeyRole, "key"},         {LabelRole, "label"},           {DescriptionRole, "description"},
            {FieldTypeRole, "fieldType"}, {MaskedRole, "masked"},     {InputHintsRole, "inputHints"},
            {TextRole, "text"},       {ErrorTextRole, "errorText"}};
}

AddonConfigurationForm::AddonConfigurationForm(QObject* parent) : QObject(parent)
{
    // An add-on's state can change without this form, so it listens to the registry. As the
    // receiver, the form is disconnected when it is destroyed.
    connect(&serviceLocator().get<AddonRegistry>(), &AddonRegistry::changed, this, &AddonConfigurationForm::updateState);
}

void AddonConfigurationForm::setAddonId(const QString& id)
{
    if (id == m_addonId)
        return;
    m_addonId = id;
    load();
}

void AddonConfigurationForm::setHolder(AddonsNotifier* holder)
{
    if (holder == m_holder)
        return;
    m_holder = holder;
    Q_EMIT holderChanged();
}

void AddonConfigurationForm::load()
{
    // An unknown id gives null: the name and the fields are then emptied, and save refuses because
    // m_found is false.
    const std::shared_ptr<Addon> addon = serviceLocator().get<AddonRegistry>().getAddon(m_addonId);
    m_found = addon != nullptr;
    m_name = addon ? addon->manifest().name : QString();
    std::vector<AddonConfigFieldModel::Field> fields;
    if (addon) {
        for (const AddonConfigField& field : addon->manifest().configFields) {
            const QVariant current = addon->configuration().value(field.key);
            QString text;
            // A stored value, 0 or false included, wins over the manifest's default.
            if (current.isValid() && !current.isNull())
                text = current.toString();
            else if (field.defaultValue)
                text = *field.defaultValue;
            fields.push_back({field, text, QString()});
        }
    }
    m_fields.setFields(std::move(fields));
    Q_EMIT addonChanged();
    updateState();
}

void AddonConfigurationForm::updateState()
{
    const std::shared_ptr<Addon> addon = serviceLocator().get<AddonRegistry>().getAddon(m_addonId);
    const bool canEnable = addon && (addon->state() == AddonState::installed || addon->state() == AddonState::disabled);
    // The registry's signal carries no news for this form when another add-on changed, so only a
    // real difference is passed on.
    if (canEnable == m_canEnable)
        return;
    m_canEnable = canEnable;
    Q_EMIT stateChanged();
}

QVariantMap AddonConfigurationForm::values() const
{
    QVariantMap values;
    for (const AddonConfigFieldModel::Field& field : m_fields.fields())
        values.insert(field.field.key, field.text.trimmed());
    return values;
}

bool AddonConfigurationForm::save(bool andEnable)
{
    // Validation comes last, so messages appear only when nothing else stands in the way of the
    // save.
    if (m_saving || !m_found || !m_holder || !m_fields.validate())
        return false;
    // Set before the coroutine starts: it may run to its end at once and clear the flag, and
    // setting it afterwards would leave the form saving for good.
    m_saving = true;
    Q_EMIT savingChanged();
    fireAndForget(submit(values(), andEnable));
    return true;
}

QCoro::Task<> AddonConfigurationForm::submit(QVariantMap values, bool andEnable)
{
    // The form or the holder can be destroyed during an await, for instance when the screen is
    // left. The guards turn null then, and the copied id lets the enabling go on without the form.
    QPointer<AddonConfigurationForm> self(this);
    QPointer<AddonsNotifier> holder = m_holder;
    const QString id = m_addonId;
    co_await holder->configure(id, std::move(values));
    if (andEnable && holder)
        co_await holder->enable(id);
    // The lines below touch members, so they need a living form; the configuring and enabling
    // above don't.
    if (!self)
        co_return;
    // Cleared before `finished`, so that its handlers find the form ready for another save.
    m_saving = false;
    Q_EMIT savingChanged();
    Q_EMIT finished();
}

}  // namespace zarn
