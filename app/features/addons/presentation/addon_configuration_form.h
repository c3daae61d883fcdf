#pragma once

#include "addons_notifier.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace zarn {

// The fields of one add-on's configuration form, in manifest order, with the text typed so far and
// the validation message under each.
class AddonConfigFieldModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by AddonConfigurationForm")
public:
    enum Role { KeyRole = Qt::UserRole + 1, LabelRole, DescriptionRole, FieldTypeRole, MaskedRole, InputHintsRole, TextRole, ErrorTextRole };

    struct Field {
        AddonConfigField field;
        QString text;
        QString errorText;
    };

    using QAbstractListModel::QAbstractListModel;
    void setFields(std::vector<Field> fields);
    const std::vector<Field>& fields() const { return m_fields; }
    void setText(int row, const QString& text);
    // Marks every required empty field "Required" (and clears the others); true when none is.
    bool validate();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<Field> m_fields;
};

// The configuration screen's form: made for one add-on id, it reads the add-on from the registry,
// prepares each field's text (the current value, else the default, else empty), and saves through the
// add-ons holder. `finished` tells the screen to leave, whatever the outcome (the add-ons page shows it).
class AddonConfigurationForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString addonId READ addonId WRITE setAddonId NOTIFY addonChanged)
    Q_PROPERTY(zarn::AddonsNotifier* holder READ holder WRITE setHolder NOTIFY holderChanged)
    Q_PROPERTY(bool found READ found NOTIFY addonChanged)
    Q_PROPERTY(QString addonName READ addonName NOTIFY addonChanged)
    // "Save & Enable" is offered in these states only: installed, disabled.
    Q_PROPERTY(bool canEnable READ canEnable NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(zarn::AddonConfigFieldModel* fields READ fields CONSTANT)
public:
    explicit AddonConfigurationForm(QObject* parent = nullptr);

    QString addonId() const { return m_addonId; }
    void setAddonId(const QString& id);
    AddonsNotifier* holder() const { return m_holder; }
    void setHolder(AddonsNotifier* holder);
    bool found() const { return m_found; }
    QString addonName() const { return m_name; }
    bool canEnable() const { return m_canEnable; }
    bool saving() const { return m_saving; }
    AddonConfigFieldModel* fields() { return &m_fields; }

    Q_INVOKABLE void setText(int row, const QString& text) { m_fields.setText(row, text); }
    // Validates; when the form is valid, configures (and enables) through the holder, then finishes.
    Q_INVOKABLE bool save(bool andEnable);

    // The map a save hands over: every field key to its trimmed text.
    QVariantMap values() const;

Q_SIGNALS:
    void addonChanged();
    void holderChanged();
    void stateChanged();
    void savingChanged();
    void finished();

private:
    void load();
    void updateState();
    QCoro::Task<> submit(QVariantMap values, bool andEnable);

    QString m_addonId;
    QPointer<AddonsNotifier> m_holder;
    bool m_found = false;
    QString m_name;
    bool m_canEnable = false;
    bool m_saving = false;
    AddonConfigFieldModel m_fields;
};

}  // namespace zarn
