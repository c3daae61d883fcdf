#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace zarn {

// The machine facts the dashboard shows: operating system, host, processor and physical memory in
// whole megabytes (2^20 bytes). A figure no source could give is 0, a text "Unknown".
struct SystemInfoEntity {
    QString os;
    QString osVersion = QStringLiteral("Unknown");
    QString hostName = QStringLiteral("Unknown");
    QString processor = QStringLiteral("Unknown");
    qint64 totalMemoryMb = 0;
    qint64 freeMemoryMb = 0;
};

// The data layer hands the same record on.
using SystemInfoModel = SystemInfoEntity;

// The kinds of connection the platform reports as active.
enum class ConnectionKind { Ethernet, Wifi, Mobile, None, Vpn, Bluetooth, Other };

// The network state of the bandwidth tile.
struct ConnectionStatsEntity {
    double downloadSpeedMbps = 0.0;
    double uploadSpeedMbps = 0.0;
    bool isTesting = false;
    QString connectionType = QStringLiteral("Unknown");

    ConnectionStatsEntity copyWith(std::optional<double> download = {}, std::optional<double> upload = {},
                                   std::optional<bool> testing = {}, std::optional<QString> type = {}) const
    {
        ConnectionStatsEntity next = *this;
        if (download)
            next.downloadSpeedMbps = *download;
        if (upload)
            next.uploadSpeedMbps = *upload;
        if (testing)
            next.isTesting = *testing;
        if (type)
            next.connectionType = std::move(*type);
        return next;
    }
};

// "Ethernet", "WiFi", "Mobile" or "No Connection", the first that the list holds in that order;
// "Unknown" for anything else (an empty list, only VPN, Bluetooth or other kinds).
QString connectionTypeText(const QList<ConnectionKind>& kinds);

}  // namespace zarn
