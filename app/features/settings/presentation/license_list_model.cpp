/*
 * Loads a JSON array of package licences once, at construction, and serves the entries as rows of
 * a list that stays fixed afterwards, so no reset or change signals are needed. A file that cannot
 * be opened or parsed gives an empty list rather than an error. Items are checked one by one, so a
 * malformed one costs only itself.
 */
#include "license_list_model.h"

#include "core/json.h"

#include <QFile>

namespace zarn {

LicenseListModel::LicenseListModel(QObject* parent) : LicenseListModel(builtInPath(), parent) {}

LicenseListModel::LicenseListModel(const QString& path, QObject* parent) : QAbstractListModel(parent), m_entries(read(path)) {}

QList<LicenseListModel::Entry> LicenseListModel::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // With the last argument false, a syntax error throws nothing and yields a discarded value,
    // which is not an array and so ends at the next test.
    const Json document = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (!document.is_array())
        return {};
    // A missing key or a non-string value reads as empty, so a numeric version leaves its package
    // listed without one.
    auto text = [](const Json& object, const char* key) {
        const auto it = object.find(key);
        return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    QList<Entry> entries;
    for (const Json& item : document) {
        if (!item.is_object())
            continue;
        Entry entry;
        entry.name = text(item, "name");
        entry.version = text(item, "version");
        entry.text = text(item, "text");
        const auto licenses = item.find("licenses");
        if (licenses != item.end() && licenses->is_array()) {
            for (const Json& name : *licenses) {
                if (name.is_string())
                    entry.licenses.append(QString::fromStdString(name.get<std::string>()));
            }
        }
        // The name is the one field an entry must have.
        if (!entry.name.isEmpty())
            entries.append(entry);
    }
    return entries;
}

// The list is flat: a valid parent is a row, and rows have no children.
int LicenseListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_entries.size()); }

QVariant LicenseListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry& entry = m_entries.at(index.row());
    switch (role) {
    case NameRole:
        return entry.name;
    case VersionRole:
        return entry.version;
    case LicensesRole:
        return entry.licenses.join(QStringLiteral(", "));
    case TextRole:
        return entry.text;
    default:
        return {};
    }
}

QHash<int, QByteArray> LicenseListModel::roleNames() const
{
    return {{NameRole, "name"}, {VersionRole, "version"}, {LicensesRole, "licenses"}, {TextRole, "text"}};
}

}  // namespace zarn
