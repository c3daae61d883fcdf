/*
 * Signs in to a Wazuh server, keeps its agents and recent alerts in memory and refreshes the
 * alerts on a timer. onEnable checks the configuration, signs in, fetches both lists and starts
 * the timer, whose ticks go through pollNow to fetchAlerts. Requests pass through authorizedGet,
 * which renews the token once on a 401. The coroutines share the client, the token and a
 * generation number that cleanup raises; after each wait they compare the number they started
 * with, so a reply for a stopped session changes nothing.
 */
#include "wazuh_addon.h"

#include "core/logging/logger_service.h"
#include "core/services/service_locator.h"
#include "core/utils/fire_and_forget.h"

#include <QHostAddress>
#include <QPointer>
#include <QUrl>

namespace zarn {

namespace {

const QString kApiUrl = QStringLiteral("api_url");
const QString kUsername = QStringLiteral("username");
const QString kPassword = QStringLiteral("password");
const QString kPollingInterval = QStringLiteral("polling_interval");
const QString kAlertLevel = QStringLiteral("alert_level");

// A missing key reads as the fallback's own text. On text such as "2.5" or "abc" toInt gives 0 and
// sets ok to false, so callers must look at ok before they use the number.
int wholeNumber(const QVariantMap& configuration, const QString& key, int fallback, bool* ok)
{
    const QString text = configuration.value(key, QString::number(fallback)).toString().trimmed();
    return text.toInt(ok);
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The server's address, refused when credentials would cross the network in the clear.
void checkAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An address typed without a scheme has no host part and ends here as well.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw AddonStateException(QStringLiteral("Invalid Wazuh API URL: use an https:// address"));
    if (scheme == QLatin1String("http") && !isLoopbackHost(url.host()))
        throw AddonStateException(
            QStringLiteral("Refusing to send the Wazuh credentials unencrypted: use an https:// address (plain http "
                           "only to this computer)"));
}

// The result points into body, which must stay alive while it is used. Null means there is no data
// object or no such key; a value that is found may be of any JSON type, so callers still test for
// an array.
const Json* affectedItems(const Json& body)
{
    if (!body.is_object())
        return nullptr;
    const auto data = body.find("data");
    if (data == body.end() || !data->is_object())
        return nullptr;
    const auto items = data->find("affected_items");
    return items == data->end() ? nullptr : &*items;
}

}  // namespace

WazuhAddon::WazuhAddon(LoggerService* logger, QObject* parent)
    : SystemAddonService(wazuhManifest(), parent), m_logger(logger)
{
    // Connected once for the object's lifetime; startPolling and cleanup merely start and stop the
    // timer.
    connect(&m_timer, &QTimer::timeout, this, [this] { pollNow(); });
}

WazuhAddon::~WazuhAddon() { cleanup(); }

LoggerService& WazuhAddon::logger() const { return m_logger ? *m_logger : serviceLocator().get<LoggerService>(); }

AddonManifest WazuhAddon::wazuhManifest()
{
    AddonManifest manifest;
    manifest.id = QString::fromLatin1(kId);
    manifest.name = QStringLiteral("Wazuh Security Monitor");
    manifest.version = QStringLiteral("0.1.0");
    manifest.type = AddonType::system;
    manifest.author = QStringLiteral("ZARN Team");
    manifest.description =
        QStringLiteral("Integrate Wazuh SIEM for security monitoring, threat detection, and compliance management");
    manifest.capabilities = {QStringLiteral("security_monitoring"), QStringLiteral("alerting"), QStringLiteral("threat_detection"),
                             QStringLiteral("compliance_reporting"), QStringLiteral("agent_management")};
    manifest.permissions = {QStringLiteral("NETWORK_ACCESS"), QStringLiteral("SYSTEM_MONITORING"), QStringLiteral("BACKGROUND_TASK")};
    manifest.configFields = {
        {kApiUrl, QStringLiteral("Wazuh API URL"), QStringLiteral("url"),
         QStringLiteral("Base URL of Wazuh API (e.g., https://wazuh.example.com:55000)"), true, std::nullopt},
        {kUsername, QStringLiteral("Username"), QStringLiteral("string"), QStringLiteral("Wazuh API username"), true, std::nullopt},
        {kPassword, QStringLiteral("Password"), QStringLiteral("secure_string"), QStringLiteral("Wazuh API password"), true,
         std::nullopt},
        {kPollingInterval, QStringLiteral("Polling Interval (seconds)"), QStringLiteral("number"),
         QStringLiteral("How often to check for new alerts"), false, QStringLiteral("60")},
        {kAlertLevel, QStringLiteral("Minimum Alert Level"), QStringLiteral("number"),
         QStringLiteral("Minimum severity level to fetch (0-15, default 7)"), false, QStringLiteral("7")},
    };
    return manifest;
}

// Unreadable text, 0 and negative numbers give the default, while a positive number below the
// minimum is raised to the minimum.
int WazuhAddon::pollingSeconds(const QVariantMap& configuration)
{
    bool ok = false;
    const int seconds = wholeNumber(configuration, kPollingInterval, kDefaultPollingSeconds, &ok);
    if (!ok || seconds < 1)
        return kDefaultPollingSeconds;
    return std::max(seconds, kMinimumPollingSeconds);
}

// Unlike the polling interval, 0 is a usable value here; just unreadable text falls back to the
// default.
int WazuhAddon::minimumAlertLevel(const QVariantMap& configuration)
{
    bool ok = false;
    const int level = wholeNumber(configuration, kAlertLevel, kDefaultAlertLevel, &ok);
    return ok ? level : kDefaultAlertLevel;
}

QCoro::Task<bool> WazuhAddon::validateRequirements() { co_return true; }

QCoro::Task<> WazuhAddon::onInstall()
{
    logger().info(QStringLiteral("Installing Wazuh addon..."));
    co_return;
}

QCoro::Task<> WazuhAddon::onEnable()
{
    logger().info(QStringLiteral("Enabling Wazuh addon..."));
    const QString url = configuration().value(kApiUrl).toString();
    const QString username = configuration().value(kUsername).toString();
    const QString password = configuration().value(kPassword).toString();
    // The configuration checks come before cleanup(), so a missing field or refused address throws
    // without disturbing the current state.
    if (url.isEmpty())
        throw AddonStateException(QStringLiteral("Missing Wazuh API URL configuration"));
    if (username.isEmpty())
        throw AddonStateException(QStringLiteral("Missing Wazuh username configuration"));
    if (password.isEmpty())
        throw AddonStateException(QStringLiteral("Missing Wazuh password configuration"));
    checkAddress(url);
    // Registered before the first request, so the logger knows the password by the time anything
    // about the sign-in is logged.
    logger().registerSecret(password);

    // Ends an earlier session. It must run before the generation is copied below, because it
    // raises the number; a copy taken earlier would make this enable look stopped.
    cleanup();
    m_client = std::make_shared<WazuhHttpClient>(url, logger());
    // This copy keeps the client alive through the waits even if cleanup() drops m_client
    // meanwhile.
    const std::shared_ptr<WazuhHttpClient> client = m_client;
    const quint64 generation = m_generation;
    try {
        // A failed sign-in throws and fails the enable. The two fetches log a failed request and
        // return, so a server that signs in but sends no lists still counts as enabled.
        co_await authenticate(client, generation);
        co_await fetchAgents();
        co_await fetchAlerts();
    } catch (...) {
        // A failed enable leaves no client, token or timer behind.
        if (generation == m_generation)
            cleanup();
        throw;
    }
    // cleanup() ran during one of the waits. Starting the timer now would revive an add-on that
    // was stopped, so the enable ends as a failure.
    if (generation != m_generation)
        throw AddonStateException(QStringLiteral("Wazuh addon was stopped while it was enabling"));
    // Started after the first fetch, so the next one follows a full interval later.
    startPolling(pollingSeconds(configuration()));
    logger().info(QStringLiteral("✓ Wazuh addon enabled and connected"));
}

QCoro::Task<> WazuhAddon::onDisable()
{
    logger().info(QStringLiteral("Disabling Wazuh addon..."));
    cleanup();
    co_return;
}

QCoro::Task<> WazuhAddon::onUninstall()
{
    logger().info(QStringLiteral("Uninstalling Wazuh addon..."));
    cleanup();
    co_return;
}

// Exchanges the user name and password for a token and stores it in m_token. It throws when the
// server refuses or sends no token, but returns quietly when the session has changed, so callers
// must compare the generation themselves before they go on.
QCoro::Task<> WazuhAddon::authenticate(std::shared_ptr<WazuhHttpClient> client, quint64 generation)
{
    // The coroutine can outlast the add-on. QPointer turns null when the object is destroyed, so
    // members are touched after a wait only once it has been checked.
    QPointer<WazuhAddon> self(this);
    try {
        // Basic sign-in takes the UTF-8 bytes of "name:password" in base64: "u:p" becomes "dTpw".
        // The base64 text is plain ASCII, so fromLatin1 loses nothing.
        const QByteArray pair = (configuration().value(kUsername).toString() + QLatin1Char(':')
                                 + configuration().value(kPassword).toString())
                                    .toUtf8();
        HttpHeaders headers{{QStringLiteral("Authorization"), QStringLiteral("Basic ") + QString::fromLatin1(pair.toBase64())}};
        const QByteArray method("POST");
        const QString path = QStringLiteral("/security/user/authenticate");
        const HttpQuery noQuery;
        const WazuhReply reply = co_await client->send(method, path, noQuery, std::move(headers));
        if (!self)
            co_return;
        if (reply.status != 200 || !reply.body)
            throw WazuhException(QStringLiteral("Authentication failed: ") + QString::number(reply.status));
        // Points into reply.body, which lives until the end of the try block. Each level is tested
        // first, so an unexpected shape leads to the "No token" error.
        const Json* token = nullptr;
        if (reply.body->is_object()) {
            const auto data = reply.body->find("data");
            if (data != reply.body->end() && data->is_object()) {
                const auto found = data->find("token");
                if (found != data->end() && found->is_string())
                    token = &*found;
            }
        }
        if (!token)
            throw WazuhException(QStringLiteral("No token received from Wazuh API"));
        // A token that arrives after a stop or a new enable belongs to the old session and is
        // dropped.
        if (generation != m_generation)
            co_return;
        m_token = fromStd(token->get<std::string>());
        logger().registerSecret(*m_token);
        logger().info(QStringLiteral("✓ Authenticated with Wazuh API"));
    } catch (...) {
        // logger() reads a member, so it may be called only while the add-on exists; the exception
        // goes on either way.
        if (self)
            logger().error(QStringLiteral("Wazuh authentication failed"), exceptionText(std::current_exception()));
        throw;
    }
}

// The path and query are held by value in the coroutine's frame, since a second try needs them
// after the first wait. A failed renewal throws to the caller.
QCoro::Task<WazuhReply> WazuhAddon::authorizedGet(std::shared_ptr<WazuhHttpClient> client, quint64 generation, QString path,
                                                  HttpQuery query)
{
    QPointer<WazuhAddon> self(this);
    HttpHeaders headers{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + m_token.value_or(QString())}};
    const QByteArray method("GET");
    WazuhReply reply = co_await client->send(method, path, query, std::move(headers));
    // Replies other than 401 go back as they are, errors included, and the caller judges the
    // status. A stopped session is not signed in again.
    if (!self || reply.status != 401 || generation != m_generation)
        co_return reply;
    // The token expired: one new sign-in, one more try.
    co_await authenticate(client, generation);
    if (!self || generation != m_generation)
        co_return reply;
    // The header is built anew because authenticate has replaced m_token. A second 401 is returned
    // to the caller, so a server that keeps refusing causes no loop.
    HttpHeaders again{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + m_token.value_or(QString())}};
    reply = co_await client->send(method, path, query, std::move(again));
    co_return reply;
}

QCoro::Task<> WazuhAddon::fetchAgents()
{
    if (!m_token || !m_client)
        co_return;
    const std::shared_ptr<WazuhHttpClient> client = m_client;
    const quint64 generation = m_generation;
    QPointer<WazuhAddon> self(this);
    try {
        const QString path = QStringLiteral("/agents");
        const HttpQuery noQuery;
        const WazuhReply reply = co_await authorizedGet(client, generation, path, noQuery);
        // A reply with another status or no JSON body keeps the agents fetched before.
        if (!self || generation != m_generation || reply.status != 200 || !reply.body)
            co_return;
        // The list is built aside and moved in when complete, so an exception while an item is
        // read leaves the old list whole. A reply without a list gives an empty one.
        std::vector<WazuhAgent> agents;
        if (const Json* items = affectedItems(*reply.body); items && items->is_array())
            for (const Json& item : *items)
                agents.push_back(WazuhAgent::fromJson(item));
        m_agents = std::move(agents);
        logger().debug(QStringLiteral("Fetched ") + QString::number(m_agents.size()) + QStringLiteral(" Wazuh agents"));
        Q_EMIT dataChanged();
    } catch (...) {
        if (self)
            logger().error(QStringLiteral("Failed to fetch Wazuh agents"), exceptionText(std::current_exception()));
    }
}

QCoro::Task<> WazuhAddon::fetchAlerts()
{
    if (!m_token || !m_client)
        co_return;
    const std::shared_ptr<WazuhHttpClient> client = m_client;
    const quint64 generation = m_generation;
    QPointer<WazuhAddon> self(this);
    // Asks for the newest alerts first, up to the limit; with the level 7 the filter reads
    // "rule.level>=7".
    HttpQuery query{{QStringLiteral("limit"), QString::number(kAlertLimit)},
                    {QStringLiteral("sort"), QStringLiteral("-timestamp")},
                    {QStringLiteral("q"), QStringLiteral("rule.level>=") + QString::number(minimumAlertLevel(configuration()))}};
    std::optional<QString> failure;
    try {
        const QString path = QStringLiteral("/alerts");
        const WazuhReply reply = co_await authorizedGet(client, generation, path, std::move(query));
        if (!self || generation != m_generation)
            co_return;
        const Json* items = reply.body ? affectedItems(*reply.body) : nullptr;
        // A JSON reply with status 200 and no item list means no alerts and counts as a success
        // that empties the list. Items that are present but not an array are a failure.
        if (reply.status == 200 && reply.body && (!items || items->is_array())) {
            std::vector<WazuhAlert> alerts;
            if (items)
                for (const Json& item : *items)
                    alerts.push_back(WazuhAlert::fromJson(item));
            m_alerts = std::move(alerts);
            m_lastAlertsSuccess = QDateTime::currentDateTime();
            // A success clears the earlier failure, so the two are not shown together.
            m_alertsFailure.reset();
            logger().debug(QStringLiteral("Fetched ") + QString::number(m_alerts.size()) + QStringLiteral(" Wazuh alerts"));
            Q_EMIT dataChanged();
            co_return;
        }
        failure = reply.status == 200 ? QStringLiteral("The server sent no alert list")
                                      : QStringLiteral("The server answered ") + QString::number(reply.status);
    } catch (...) {
        if (!self)
            co_return;
        // Kept in a local variable so that exceptions and bad replies share the reporting below.
        failure = exceptionText(std::current_exception());
    }
    // cleanup() closes the client, which may end the request with an error; that error belongs to
    // the stopped session and is not reported.
    if (generation != m_generation)
        co_return;
    logger().error(QStringLiteral("Failed to fetch Wazuh alerts"), *failure);
    // The alerts and the time of the last success stay, so the old data remains readable beside
    // the failure.
    m_alertsFailure = failure;
    Q_EMIT dataChanged();
}

QCoro::Task<> WazuhAddon::pollAlerts()
{
    QPointer<WazuhAddon> self(this);
    co_await fetchAlerts();
    // fetchAlerts handles its request errors itself, so the flag is cleared after a failed poll
    // too and the next tick can try again.
    if (self)
        m_fetchingAlerts = false;
}

// Serves timer ticks and direct calls alike. False means that nothing was started: a poll is still
// running, or there is no signed-in session.
bool WazuhAddon::pollNow()
{
    if (m_fetchingAlerts || !m_token || !m_client)
        return false;
    // Set before the call, because the task runs at once up to its first wait. If it finished
    // right there, setting the flag afterwards would leave it true and block later polls.
    m_fetchingAlerts = true;
    fireAndForget(pollAlerts());
    return true;
}

void WazuhAddon::startPolling(int seconds)
{
    m_timer.stop();
    // QTimer counts in milliseconds, so 60 seconds become 60000.
    m_timer.start(seconds * 1000);
    logger().info(QStringLiteral("Started Wazuh alert polling (every ") + QString::number(seconds) + QStringLiteral("s)"));
}

// Brings the add-on back to its signed-out state. It can be called repeatedly: with no data held,
// a second call emits no signal.
void WazuhAddon::cleanup()
{
    // Raised before the client is closed, so a coroutine that resumes because of the close already
    // sees that its session is over.
    ++m_generation;
    m_timer.stop();
    if (m_client)
        m_client->close();
    m_client.reset();
    m_token.reset();
    m_fetchingAlerts = false;
    // Noted before the clearing, while the signal waits until after it, so listeners that read the
    // lists find them empty.
    const bool hadData = !m_agents.empty() || !m_alerts.empty() || m_lastAlertsSuccess || m_alertsFailure;
    m_agents.clear();
    m_alerts.clear();
    m_lastAlertsSuccess.reset();
    m_alertsFailure.reset();
    if (hadData)
        Q_EMIT dataChanged();
}

}  // namespace zarn
