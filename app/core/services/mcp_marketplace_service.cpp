/*
 * Talks to the package catalogue over HTTP and brings package archives to disk. Search and details
 * each build an address from catalogueAddress(), await the shared client, demand status 200 and
 * turn the JSON into records. A download goes through an outer method that logs and an inner one
 * that checks the id and address, streams the body into a new temporary folder and counts bytes as
 * they arrive. On success that folder passes to the caller, who gives it back through
 * discardDownload(). Failures in these requests are logged here and then rethrown, so callers
 * still have to handle them.
 */
#include "mcp_marketplace_service.h"

#include "../errors/plain_exception.h"
#include "../logging/logger_service.h"
#include "../network/http_client.h"
#include "environment_service.h"
#include "mcp_registry_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

namespace zarn {

namespace {

// The form in which an address reaches the log: no user information, no query.
QString loggedUrl(const QString& url)
{
    return QUrl(url, QUrl::TolerantMode).toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(a.scheme() == QLatin1String("https") ? 443 : 80) == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// Marks the folder a download was made in, so that discarding removes only such folders.
constexpr const char* kDownloadFolderPrefix = "zarn-mcp-download-";

}  // namespace

McpMarketplaceService::McpMarketplaceService(LoggerService& logger, HttpClient& http, EnvironmentService& environment)
    : m_logger(logger), m_http(http), m_environment(environment)
{
}

QString McpMarketplaceService::catalogueAddress() const
{
    QString address = m_environment.backendApiUrl();
    if (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

// An empty query leaves out "q" altogether, which asks for the popular packages without a filter.
// One page of 20 is requested; there is no paging here.
QCoro::Task<std::vector<MarketplacePackage>> McpMarketplaceService::searchPackages(QString query)
{
    try {
        HttpRequestOptions options;
        if (!query.isEmpty())
            options.query.emplace_back(QStringLiteral("q"), query);
        options.query.emplace_back(QStringLiteral("sort"), QStringLiteral("popular"));
        options.query.emplace_back(QStringLiteral("size"), QStringLiteral("20"));
        const QString target = catalogueAddress() + QStringLiteral("/api/v1/mcp/packages");
        const HttpResponse response = co_await m_http.get(target, std::move(options));
        if (response.statusCode != 200)
            throw PlainException(QStringLiteral("Failed to load packages: %1").arg(response.statusCode));

        // Two shapes are accepted: an object whose "content" is the list, or a bare list. Any
        // other JSON leaves the pointer null and gives an empty result, but a "content" that is
        // not a list is an error. The pointer refers into `response`, which must stay alive until
        // the loop is done.
        const Json* items = nullptr;
        if (response.data.is_object() && response.data.contains("content")) {
            items = &response.data["content"];
            if (!items->is_array())
                throw RecordFormatException(QStringLiteral("The catalogue's \"content\" is not a list"));
        } else if (response.data.is_array()) {
            items = &response.data;
        }
        std::vector<MarketplacePackage> packages;
        if (items) {
            for (const Json& item : *items)
                packages.push_back(MarketplacePackage::fromJson(item));
        }
        co_return packages;
    } catch (...) {
        m_logger.error(QStringLiteral("Error searching packages"), exceptionText(std::current_exception()));
        throw;
    }
}

// Percent-encoding keeps an id such as "a/b" in one segment ("a%2Fb") instead of letting it add a
// level to the path.
QCoro::Task<MarketplacePackageDetails> McpMarketplaceService::getPackageDetails(QString id)
{
    try {
        // The id is one path segment, whatever it holds ("/", "?", "..").
        const QString target = catalogueAddress() + QStringLiteral("/api/v1/mcp/packages/")
                               + QString::fromLatin1(QUrl::toPercentEncoding(id));
        const HttpResponse response = co_await m_http.get(target);
        if (response.statusCode != 200)
            throw PlainException(QStringLiteral("Failed to load package details: %1").arg(response.statusCode));
        if (!response.data.is_object())
            throw RecordFormatException(QStringLiteral("The package details are not a JSON object"));
        co_return MarketplacePackageDetails::fromJson(response.data);
    } catch (...) {
        m_logger.error(QStringLiteral("Error getting package details"), exceptionText(std::current_exception()));
        throw;
    }
}

bool McpMarketplaceService::isAllowedDownload(const QUrl& url) const
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return sameOrigin(url, QUrl(catalogueAddress()));
}

QCoro::Task<QString> McpMarketplaceService::downloadPackage(QString id, QString url, std::optional<qint64> declaredSize)
{
    try {
        // Logged before the call below, because `id` and `url` are moved from there.
        m_logger.info(QStringLiteral("Downloading package ") + id + QStringLiteral(" from ") + loggedUrl(url));
        QString path = co_await download(std::move(id), std::move(url), declaredSize);
        co_return path;
    } catch (...) {
        m_logger.error(QStringLiteral("Error downloading package"), exceptionText(std::current_exception()));
        throw;
    }
}

QCoro::Task<QString> McpMarketplaceService::download(QString id, QString url, std::optional<qint64> declaredSize)
{
    // The id becomes part of the file name below, so it must be a single path segment.
    if (!McpRegistryService::isSafePathSegment(id))
        throw std::invalid_argument(QStringLiteral("Invalid package id: %1").arg(id).toStdString());
    const QUrl address(url, QUrl::StrictMode);
    if (!isAllowedDownload(address))
        throw PlainException(QStringLiteral("Refused download address: packages are fetched only over https or from the catalogue"));
    if (declaredSize && *declaredSize > kMaxDownloadBytes)
        throw PlainException(QStringLiteral("The package is too large (%1 bytes; at most %2)").arg(*declaredSize).arg(kMaxDownloadBytes));
    // A declared size of 5000 makes the limit 5000 bytes; a missing, zero or negative one falls
    // back to kMaxDownloadBytes (67108864).
    const qint64 limit = declaredSize && *declaredSize > 0 ? *declaredSize : kMaxDownloadBytes;

    // A folder of its own (mode 0700), so no other user can place or swap the file.
    QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QLatin1String(kDownloadFolderPrefix) + QStringLiteral("XXXXXX")));
    // While auto-remove is on, leaving this function by an exception deletes the folder with
    // whatever was written. `file` is declared later and so is closed first.
    if (!folder.isValid())
        throw PlainException(QStringLiteral("Cannot create a temporary folder: ") + folder.errorString());
    const QString path = folder.filePath(id + QStringLiteral(".zarn.mcp"));

    HttpRequest request;
    request.target = address.toString(QUrl::FullyEncoded);
    std::unique_ptr<HttpStream> stream = m_http.stream(std::move(request));
    co_await stream->open();
    // A redirect may have led to another host, so the address that answered is checked before any
    // of the body is written.
    if (!isAllowedDownload(stream->head().url)) {
        stream->cancel();
        throw PlainException(QStringLiteral("Refused download address: the download was redirected elsewhere"));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw PlainException(QStringLiteral("Cannot write the download: ") + file.errorString());
    qint64 received = 0;
    while (true) {
        std::optional<QByteArray> piece = co_await stream->next();
        if (!piece)
            break;
        // Counted before writing, so bytes beyond the limit do not reach the disk. With a limit of
        // 5000 and two pieces of 4096, the second brings the count to 8192 and the download is
        // cancelled.
        received += piece->size();
        if (received > limit) {
            stream->cancel();
            throw PlainException(declaredSize && *declaredSize > 0
                                     ? QStringLiteral("The download is larger than the declared %1 bytes").arg(*declaredSize)
                                     : QStringLiteral("The download is larger than %1 bytes").arg(kMaxDownloadBytes));
        }
        if (file.write(*piece) != piece->size())
            throw PlainException(QStringLiteral("Cannot write the download: ") + file.errorString());
    }
    // Shorter than the catalogue said is no fault of the archive (its size may be rounded or stale);
    // what it unpacks to is checked on its own.
    file.close();
    // From here on the caller owns the folder; without this line it would vanish on return and the
    // path would point to nothing.
    folder.setAutoRemove(false);
    co_return path;
}

void McpMarketplaceService::discardDownload(const QString& path)
{
    // The file goes first, since the folder is removed only once it is empty. A folder without the
    // download prefix, or one that still holds something else, is left in place.
    const QFileInfo info(path);
    QFile::remove(path);
    QDir folder = info.absoluteDir();
    if (folder.dirName().startsWith(QLatin1String(kDownloadFolderPrefix)) && folder.isEmpty())
        folder.removeRecursively();
}

}  // namespace zarn
