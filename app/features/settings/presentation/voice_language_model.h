#pragma once

#include <QAbstractListModel>
#include <QtQmlIntegration>

namespace zarn {

// The languages offered for recognition and speech, as the language picker's rows.
class VoiceLanguageModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The languages come from VoiceProvider")
public:
    enum Role { CodeRole = Qt::UserRole + 1, NameRole, NativeNameRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

}  // namespace zarn
