/*
 * Tries out a connection to an MCP server and keeps the client of a successful test for later tool
 * calls. testConnection starts a transport, connects a client over it, fetches the lists the
 * server offers and only then stores the client in m_client, which executeTool uses and disconnect
 * releases. A counter, raised by each test and each disconnect, lets a test that was overtaken
 * while waiting notice this and drop its own client.
 */
#include "mcp_test_repository.h"

#include "core/mcp/mcp_transport.h"
#include "core/mcp/transport_settings.h"
#include "features/mcp_tester/domain/mcp_tester_log.h"

#include <QElapsedTimer>

namespace zarn {

QString transportText(TransportType transport)
{
    return transport == TransportType::Http ? QStringLiteral("http") : QStringLiteral("sse");
}

namespace {

// The same timeout serves both transports, but for SSE it is set as the connect timeout.
mcp::McpTransportSettings transportSettings(const TestConnectionConfig& config, int timeoutMs)
{
    const QUrl url(config.url);
    if (config.transport == TransportType::Http) {
        mcp::StreamableHttpTransportSettings settings;
        settings.url = url;
        settings.headers = config.headers;
        settings.timeoutMs = timeoutMs;
        // Ends the server's session when the tester lets go of it.
        settings.terminateOnClose = true;
        return settings;
    }
    mcp::SseTransportSettings settings;
    settings.url = url;
    settings.headers = config.headers;
    settings.connectTimeoutMs = timeoutMs;
    return settings;
}

// The host and port only: an address can carry a key in its query.
QString maskedAddress(const QString& text)
{
    // The scheme stays as well. Text that does not parse is replaced by a fixed word, so it never
    // reaches the log.
    const QUrl url(text);
    return url.isValid() ? url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString()
                         : QStringLiteral("<invalid address>");
}

}  // namespace

McpTestRepositoryImpl::McpTestRepositoryImpl(LoggerService& logger, int timeoutMs)
    : m_logger(logger), m_timeoutMs(timeoutMs)
{
    // One attempt per test, so the user sees the first failure.
    m_clientSettings.maxAttempts = 1;
    m_clientSettings.requestTimeoutMs = timeoutMs;
}

McpTestRepositoryImpl::~McpTestRepositoryImpl() = default;

bool McpTestRepositoryImpl::isConnected() const { return m_client && m_client->isConnected(); }

// Takes the pointer by value: callers move m_client in, which empties the member before the first
// wait, so isConnected() is false while the closing runs. Null is accepted and does nothing.
QCoro::Task<> McpTestRepositoryImpl::closeClient(std::shared_ptr<mcp::McpClient> client)
{
    if (!client)
        co_return;
    co_await client->disconnect();
}

QCoro::Task<TestConnectionResult> McpTestRepositoryImpl::testConnection(TestConnectionConfig config)
{
    // If this test gets 1 and a disconnect then raises the counter to 2, the comparison near the
    // end fails and the test counts as cancelled.
    const quint64 generation = ++m_generation;
    QElapsedTimer stopwatch;
    stopwatch.start();
    m_logger.info(QStringLiteral("🔌 Testing MCP connection to ") + maskedAddress(config.url));
    TestConnectionResult result;
    std::shared_ptr<mcp::McpClient> client;
    try {
        // A new test replaces the connection of the previous one.
        co_await closeClient(std::move(m_client));
        std::unique_ptr<mcp::McpTransport> transport = mcp::createTransport(transportSettings(config, m_timeoutMs));
        std::exception_ptr startFailure;
        try {
            co_await mcp::McpClient::startTransport(*transport, m_clientSettings);
        } catch (...) {
            // Only kept here, because co_await is not allowed inside a catch handler and closing
            // the transport needs it.
            startFailure = std::current_exception();
        }
        if (startFailure) {
            // A transport that did not get going still holds its sockets.
            try {
                // A failure to close is swallowed, so that the start failure is the one reported.
                co_await transport->close();
            } catch (...) {
            }
            std::rethrow_exception(startFailure);
        }
        client = std::make_shared<mcp::McpClient>(m_clientSettings);
        co_await client->connect(std::move(transport));
        result.serverInfo = client->serverInfo();
        const Json capabilities = client->serverCapabilities();
        // An empty object counts as an offer, null does not. Lists not on offer are not requested,
        // since a failed request would fail the whole test.
        const auto offers = [&capabilities](const char* name) {
            return capabilities.contains(name) && !capabilities[name].is_null();
        };
        if (offers("tools"))
            result.tools = co_await client->listTools();
        if (offers("resources"))
            result.resources = co_await client->listResources();
        if (offers("prompts"))
            result.prompts = co_await client->listPrompts();
        // Checked after the last wait: nothing suspends between here and storing the client, so a
        // disconnect on this thread cannot slip in between.
        if (generation != m_generation)
            throw std::runtime_error("Connection test cancelled");
        // The move leaves the local pointer null, so the closing step below acts only on the
        // client of a failed or cancelled test.
        m_client = std::move(client);
        result.success = true;
    } catch (...) {
        // Drops server details and lists gathered before the failure.
        result = TestConnectionResult{};
        result.error = mcp_tester::explainConnectionFailure(mcp::errorText(std::current_exception()));
        m_logger.error(QStringLiteral("❌ MCP connection test failed"), *result.error);
    }
    if (client)
        co_await closeClient(std::move(client));
    // Whole microseconds, closing included: 1234567 ns give 1234.
    result.duration = std::chrono::microseconds(stopwatch.nsecsElapsed() / 1000);
    co_return result;
}

QCoro::Task<mcp::McpCallToolResult> McpTestRepositoryImpl::executeTool(QString toolName, Json arguments)
{
    // The arguments are the user's and may hold secrets: the application log gets the name only.
    m_logger.info(QStringLiteral("Executing tool: ") + toolName);
    if (!isConnected())
        throw mcp::McpProtocolException(QStringLiteral("Not connected to server"));
    // Kept alive while the call runs, even when a disconnect lets go of it meanwhile.
    std::shared_ptr<mcp::McpClient> client = m_client;
    try {
        mcp::McpCallToolResult result = co_await client->callTool(toolName, arguments);
        m_logger.info(QStringLiteral("Tool execution successful"));
        co_return result;
    } catch (...) {
        // Logged and thrown on, so the caller still has to handle it.
        m_logger.error(QStringLiteral("Tool execution failed: ") + toolName, mcp::errorText(std::current_exception()));
        throw;
    }
}

QCoro::Task<> McpTestRepositoryImpl::disconnect()
{
    // Raised even without a client, which cancels a test still under way.
    ++m_generation;
    m_logger.info(QStringLiteral("Disconnecting from test server"));
    try {
        // m_client is empty from here on, even if closing fails and the exception is passed on.
        co_await closeClient(std::move(m_client));
    } catch (...) {
        m_logger.error(QStringLiteral("Error during disconnect"), mcp::errorText(std::current_exception()));
        throw;
    }
    m_logger.info(QStringLiteral("Disconnected successfully"));
}

}  // namespace zarn
