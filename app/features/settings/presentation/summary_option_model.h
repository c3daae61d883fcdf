#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQmlIntegration>
#include <utility>

namespace zarn {

// A fixed choice of the summary settings (the styles, the lengths) in the order of the stored index:
// each option's label and the description its tool tip shows.
class SummaryOptionModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The summary options come from SummarySettingsPage")
public:
    enum Role { OptionLabelRole = Qt::UserRole + 1, OptionDescriptionRole };
    // Label, description.
    using Options = QList<std::pair<QString, QString>>;

    explicit SummaryOptionModel(Options options, QObject* parent = nullptr)
        : QAbstractListModel(parent), m_options(std::move(options))
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_options.size());
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override
    {
        return {{OptionLabelRole, "optionLabel"}, {OptionDescriptionRole, "optionDescription"}};
    }

private:
    Options m_options;
};

}  // namespace zarn
