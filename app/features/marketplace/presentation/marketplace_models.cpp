/*
 * Turns catalogue values into display text and serves two id-keyed lists to QML. New data enters
 * through the setters, which hand it to updateRows(); that decides between row-by-row signals and
 * a full reset, and views then read single cells back through data() by role. Display formatting
 * happens at read time, so the stored records stay as they were received.
 */
#include "marketplace_models.h"

#include <QLocale>
#include <QSet>
#include <functional>
#include <QUrl>

namespace zarn {

namespace marketplace_text {

// The shortest 'g' form drops a zero fraction, so 4 comes out as "4" and gets ".0" appended, while
// "4.25" passes unchanged. Exponent forms, infinity and NaN are left alone, since a suffix would
// make them malformed.
QString rating(double rating)
{
    QString text = QString::number(rating, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1String("inf"))
        && !text.contains(QLatin1String("nan")))
        text += QStringLiteral(".0");
    return text;
}

// A relative path fails for want of a host. QUrl lowercases the scheme, so comparing with
// lowercase literals also accepts "HTTPS".
QString iconUrl(const std::optional<QString>& url)
{
    if (!url)
        return QString();
    const QUrl parsed(*url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty() || (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https")))
        return QString();
    return parsed.toString(QUrl::FullyEncoded);
}

}  // namespace marketplace_text

int MarketplacePackageModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_packages.size()); }

QVariant MarketplacePackageModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_packages.size()))
        return {};
    const MarketplacePackage& package = m_packages[size_t(index.row())];
    switch (role) {
    case PackageIdRole: return package.id;
    case NameRole: return package.name;
    case DescriptionRole: return package.description;
    case VersionRole: return package.version;
    case AuthorRole: return package.author;
    case IconUrlRole: return marketplace_text::iconUrl(package.iconUrl);
    case IsVerifiedRole: return package.isVerified;
    case DownloadCountRole: return QString::number(package.downloadCount);
    case RatingTextRole: return marketplace_text::rating(package.rating);
    default: return {};
    }
}

// These names are what delegates bind to; a role added to the enum needs an entry here and a case
// in data().
QHash<int, QByteArray> MarketplacePackageModel::roleNames() const
{
    return {{PackageIdRole, "packageId"}, {NameRole, "name"}, {DescriptionRole, "description"}, {VersionRole, "version"},
            {AuthorRole, "author"}, {IconUrlRole, "iconUrl"}, {IsVerifiedRole, "isVerified"}, {DownloadCountRole, "downloadCount"},
            {RatingTextRole, "ratingText"}};
}

// From a, b, c to a, c, d, row 1 is removed and d inserted at row 2; a and c stay. From a, b to b,
// a the model resets, as it does when the new list repeats an id.
void MarketplacePackageModel::setPackages(std::vector<MarketplacePackage> packages)
{
    updateRows(m_packages, std::move(packages), [](const MarketplacePackage& p) { return p.id; });
}

int InstalledServerModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_servers.size()); }

QVariant InstalledServerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_servers.size()))
        return {};
    const McpServerDefinition& server = m_servers[size_t(index.row())];
    switch (role) {
    case ServerIdRole: return server.id;
    case NameRole: return server.name;
    case DescriptionRole: return server.description;
    case IsBundledRole: return server.isBundled;
    case IsInstalledRole: return server.isInstalled;
    case NeedsConfigurationRole: return server.needsConfiguration;
    default: return {};
    }
}

QHash<int, QByteArray> InstalledServerModel::roleNames() const
{
    return {{ServerIdRole, "serverId"}, {NameRole, "name"}, {DescriptionRole, "description"}, {IsBundledRole, "isBundled"},
            {IsInstalledRole, "isInstalled"}, {NeedsConfigurationRole, "needsConfiguration"}};
}

// A bundled and an installed "files" get the keys "b:files" and "i:files", so they don't count as
// a duplicate, which would force a reset.
void InstalledServerModel::setServers(std::vector<McpServerDefinition> servers)
{
    // A shipped server and a package may share an id: matched by kind and id.
    updateRows(m_servers, std::move(servers),
               [](const McpServerDefinition& s) { return (s.isBundled ? QStringLiteral("b:") : QStringLiteral("i:")) + s.id; });
}

}  // namespace zarn
