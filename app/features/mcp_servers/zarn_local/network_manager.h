#pragma once

#include "core/json.h"
#include "platform/process_runner.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <memory>
#include <vector>

namespace zarn {

// One network interface and its addresses, as the system lists them.
struct InterfaceAddresses {
    QString name;
    QList<QHostAddress> addresses;
};

// HTTP fetching, network interfaces, the internet check and the DNS cache for the local assistant
// server. Children run through the server's runner.
class NetworkManager {
public:
    // `internetCheckHost` is the public name the internet check resolves.
    NetworkManager(ProcessRunner& runner, QString internetCheckHost);

    // "Status: <code>\n\n<body>" for any status; "Error fetching URL: ..." on a failure (a header
    // value that is not text among them). `headers` is an object of header values, or null for none.
    // Only http and https addresses are fetched.
    QCoro::Task<QString> fetchUrl(QString url, Json headers);
    // {"<name>": {"addresses": [...], "type": "IPv4" | "IPv6" | "unknown"}}; loopback interfaces and
    // loopback or link-local addresses are left out.
    Json getInterfaces() const;
    // Whether the check host resolves to at least one address.
    QCoro::Task<bool> checkInternet();
    // "ipconfig /flushdns"; false when it fails or cannot be started.
    QCoro::Task<bool> flushDns();

    // The interface map of a listing; a name that comes twice keeps its later entry.
    static Json interfaceMap(const std::vector<InterfaceAddresses>& interfaces);

    // How long fetch_url waits for a stalled transfer.
    static constexpr int kFetchTimeoutMs = 60000;

private:
    ProcessRunner& m_runner;
    QString m_internetCheckHost;
    // Receives the name look-ups' answers; look-ups still running end with it.
    std::unique_ptr<QObject> m_lookupContext = std::make_unique<QObject>();
};

}  // namespace zarn
