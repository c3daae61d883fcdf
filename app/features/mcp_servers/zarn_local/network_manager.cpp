/*
 * Answers the network requests of the local assistant server: page fetches, an interface listing,
 * a name look-up as internet check and a DNS cache flush. The fetch, the check and the flush are
 * coroutines that suspend while a transfer, the resolver or a child process works; a failed fetch
 * ends as error text, a failed look-up or command as false. The listing runs straight through:
 * getInterfaces collects what the system reports, and interfaceMap filters and shapes it.
 */
#include "network_manager.h"

#include "core/errors/exceptions.h"
#include "features/mcp_servers/common/strict_utf8.h"
#include "features/mcp_servers/common/tool_output.h"
#include "features/mcp_servers/common/web_fetch.h"

#include <QHostInfo>
#include <QNetworkInterface>
#include <coroutine>
#include <stdexcept>

namespace zarn {

namespace {

// Resolves a name through the system's resolver without blocking the worker's event loop.
struct HostLookup {
    QString name;
    QObject* context;
    QHostInfo result;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The answer is stored in this awaiter before the coroutine resumes, so await_resume finds
        // it filled in. The awaiter must stay alive until then, which checkInternet ensures by
        // keeping it as a local in its frame. Qt drops the callback once the context object is
        // gone.
        QHostInfo::lookupHost(name, context, [this, handle](const QHostInfo& info) {
            result = info;
            handle.resume();
        });
    }
    QHostInfo await_resume() { return result; }
};

bool leftOut(const QHostAddress& address)
{
    return address.isNull() || address.isLoopback() || address.isLinkLocal();
}

}  // namespace

NetworkManager::NetworkManager(ProcessRunner& runner, QString internetCheckHost)
    : m_runner(runner), m_internetCheckHost(std::move(internetCheckHost))
{
}

QCoro::Task<QString> NetworkManager::fetchUrl(QString address, Json headers)
{
    QString problem;
    try {
        const FetchedPage page = co_await fetchWebPage(address, headers, kFetchTimeoutMs);
        QString body = decodeUtf8Strictly(page.body);
        if (page.cut)
            body += cutNote(QStringLiteral("the rest of the body was not downloaded."));
        co_return QStringLiteral("Status: %1\n\n").arg(page.status) + body;
    } catch (...) {
        problem = exceptionText(std::current_exception());
    }
    co_return QStringLiteral("Error fetching URL: ") + problem;
}

Json NetworkManager::interfaceMap(const std::vector<InterfaceAddresses>& interfaces)
{
    Json map = Json::object();
    for (const InterfaceAddresses& item : interfaces) {
        Json addresses = Json::array();
        QString type = QStringLiteral("unknown");
        for (const QHostAddress& address : item.addresses) {
            if (leftOut(address))
                continue;
            if (addresses.empty())
                type = address.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("IPv6") : QStringLiteral("IPv4");
            addresses.push_back(toStd(address.toString()));
        }
        Json entry = Json::object();
        entry["addresses"] = std::move(addresses);
        entry["type"] = toStd(type);
        // The later entry of a repeated name wins, at the place of the first.
        map[toStd(item.name)] = std::move(entry);
    }
    return map;
}

Json NetworkManager::getInterfaces() const
{
    std::vector<InterfaceAddresses> listing;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        InterfaceAddresses item;
        item.name = interface.humanReadableName();
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            item.addresses << entry.ip();
        listing.push_back(std::move(item));
    }
    return interfaceMap(listing);
}

QCoro::Task<bool> NetworkManager::checkInternet()
{
    HostLookup lookup{m_internetCheckHost, m_lookupContext.get(), QHostInfo()};
    const QHostInfo info = co_await lookup;
    // Only name resolution is tested; no connection to the host is opened.
    co_return info.error() == QHostInfo::NoError && !info.addresses().isEmpty() && !info.addresses().first().isNull();
}

QCoro::Task<bool> NetworkManager::flushDns()
{
    ProcessRequest request;
    request.program = QStringLiteral("ipconfig");
    request.arguments = QStringList{QStringLiteral("/flushdns")};
    // A non-zero exit code and a ProcessFailure from the runner both become false; other
    // exceptions pass on to the awaiting caller.
    try {
        const ProcessResult result = co_await m_runner.run(std::move(request));
        co_return result.exitCode == 0;
    } catch (const ProcessFailure&) {
        co_return false;
    }
}

}  // namespace zarn
