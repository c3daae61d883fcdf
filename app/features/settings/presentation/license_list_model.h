#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace zarn {

// The packages whose licences the licences page lists, as the build generated them (one entry per
// package that provides a library, header or asset the application uses). Roles: name, version,
// licenses (the licence names joined by ", "), text (the whole licence text).
class LicenseListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count CONSTANT)
public:
    struct Entry {
        QString name;
        QString version;
        QStringList licenses;
        QString text;
    };
    enum Role { NameRole = Qt::UserRole + 1, VersionRole, LicensesRole, TextRole };

    // The list built into the application.
    explicit LicenseListModel(QObject* parent = nullptr);
    // The list of a file of the same form (tests).
    LicenseListModel(const QString& path, QObject* parent);

    static QList<Entry> read(const QString& path);
    static QString builtInPath() { return QStringLiteral(":/Zarn/licenses/licenses.json"); }

    int count() const { return int(m_entries.size()); }
    const QList<Entry>& entries() const { return m_entries; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Entry> m_entries;
};

}  // namespace zarn
