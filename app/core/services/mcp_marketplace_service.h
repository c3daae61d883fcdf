#pragma once

#include "../models/mcp_marketplace_records.h"

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

namespace zarn {

class EnvironmentService;
class HttpClient;
class LoggerService;

// The client of the backend's MCP package catalogue: search, details, and the download of a package
// archive into a private temporary folder, from where the installer takes it.
//
// Requests go through the shared HTTP client to absolute addresses built from the environment's
// "BACKEND_API_URL". An archive is fetched only over https or from the catalogue's own origin, and
// never beyond kMaxDownloadBytes or the size the catalogue declared.
class McpMarketplaceService {
public:
    static constexpr qint64 kMaxDownloadBytes = 64LL * 1024 * 1024;

    McpMarketplaceService(LoggerService& logger, HttpClient& http, EnvironmentService& environment);

    QCoro::Task<std::vector<MarketplacePackage>> searchPackages(QString query);
    QCoro::Task<MarketplacePackageDetails> getPackageDetails(QString id);
    // The archive as "<id>.zarn.mcp" in a fresh folder of its own under the temporary folder (only the
    // user can read it). `declaredSize` (> 0) must equal the byte count. Remove it with discardDownload.
    QCoro::Task<QString> downloadPackage(QString id, QString url, std::optional<qint64> declaredSize = {});
    // Removes a downloaded archive and the folder made for it.
    static void discardDownload(const QString& path);

    // The catalogue's address: "BACKEND_API_URL" without one trailing "/".
    QString catalogueAddress() const;

private:
    QCoro::Task<QString> download(QString id, QString url, std::optional<qint64> declaredSize);
    bool isAllowedDownload(const QUrl& url) const;

    LoggerService& m_logger;
    HttpClient& m_http;
    EnvironmentService& m_environment;
};

}  // namespace zarn
