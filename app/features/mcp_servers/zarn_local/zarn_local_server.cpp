/*
 * Binds named tools and prompts to machine operations. setupCapabilities registers a handler for
 * each name; a call then goes to the member function bound to it, which checks the JSON arguments
 * it needs, asks a manager and wraps the text as a tool result or a user message. The managers
 * that start children share one process runner, made in the constructor and told in the destructor
 * to kill what still runs. Trouble has two ways out: printer and security tools catch exceptions
 * and answer with a flagged error result, while the other tools let argument errors leave as
 * exceptions.
 */
#include "zarn_local_server.h"

#include "core/services/environment_service.h"
#include "core/services/service_locator.h"
#include "features/mcp_servers/common/machine_tool_schemas.h"
#include "platform/linux_process_runner.h"

#include <limits>
#include <stdexcept>

namespace zarn {

namespace {

// Tool results are built here, so each has exactly one text item. Only errorResult passes true for
// isError.
mcp::McpCallToolResult textResult(const QString& text, bool isError = false)
{
    mcp::McpCallToolResult result;
    result.content.push_back(mcp::McpContent::text(text));
    // Set on failure, otherwise left out: never cleared.
    result.isError = isError;
    result.hasErrorFlag = isError;
    return result;
}

// Takes the exception as a parameter instead of reading the current one, so the tools can call it
// after their catch block has ended.
mcp::McpCallToolResult errorResult(std::exception_ptr failure)
{
    return textResult(QStringLiteral("Error: ") + mcp::errorText(failure), true);
}

// An argument sent as JSON null counts as absent, so optional ones fall back to their default.
bool present(const Json& arguments, const char* key)
{
    // The order of the tests matters: contains() guards the const operator[], which must not be
    // used with a missing key.
    return arguments.is_object() && arguments.contains(key) && !arguments[key].is_null();
}

// Never returns, so callers can go on as if the check had passed, and integerArgument can end a
// branch without a value. A message reads: The argument "pid" is missing.
[[noreturn]] void wrongArgument(const char* key, const char* what)
{
    throw std::invalid_argument(QStringLiteral("The argument \"%1\" %2").arg(QLatin1String(key), QLatin1String(what)).toStdString());
}

// Demands a JSON string: a number such as 5 is refused, not turned into text. An empty string
// passes and is left to the caller.
QString textArgument(const Json& arguments, const char* key)
{
    if (!present(arguments, key))
        wrongArgument(key, "is missing");
    if (!arguments[key].is_string())
        wrongArgument(key, "must be text");
    return fromStd(arguments[key].get<std::string>());
}

// An integer argument, `fallback` when absent.
qint64 integerArgument(const Json& arguments, const char* key, std::optional<qint64> fallback = std::nullopt)
{
    if (!present(arguments, key)) {
        // Without a fallback, absence is an error: "pid" has none, while "max_lines" and "count"
        // bring one.
        if (fallback)
            return *fallback;
        wrongArgument(key, "is missing");
    }
    const Json& value = arguments[key];
    // Unsigned values are handled first, because is_number_integer() is true for them as well and
    // the plain conversion below would turn very large ones negative. The cap makes
    // 18446744073709551615 into 9223372036854775807.
    if (value.is_number_unsigned())
        return static_cast<qint64>(std::min<quint64>(value.get<quint64>(), std::numeric_limits<qint64>::max()));
    // Fractions, booleans and numbers written as text are refused, and so is 5.0, which is stored
    // as floating point.
    if (!value.is_number_integer())
        wrongArgument(key, "must be an integer");
    return value.get<qint64>();
}

// Gathered facts and instructions travel together in a single message with the role "user".
mcp::McpGetPromptResult userPrompt(const char* description, const QString& text)
{
    mcp::McpGetPromptResult result;
    result.description = QLatin1String(description);
    result.messages.push_back({QStringLiteral("user"), mcp::McpContent::text(text)});
    return result;
}

// Two spaces per level keep the JSON readable inside answers and prompts; an empty object gives
// {}.
QString indented(const Json& value) { return fromStd(value.dump(2)); }

}  // namespace

ZarnLocalPlatform ZarnLocalPlatform::forThisMachine()
{
    ZarnLocalPlatform platform;
    platform.systemInfo = std::make_shared<LinuxSystemInfo>();
    platform.interpreter = CommandInterpreter::forThisPlatform();
    platform.runnerFactory = [] { return std::make_unique<LinuxProcessRunner>(); };
    // The locator must already hold an EnvironmentService when this is called.
    const EnvironmentService& settings = serviceLocator().get<EnvironmentService>();
    // Until the settings are loaded, the default host of the struct stays in force.
    if (settings.isLoaded())
        platform.internetCheckHost = settings.internetCheckHost();
    return platform;
}

// Members are built in the order of their declaration. From m_runner on, values are read from
// m_platform, since the parameter has been moved from by then. The runner factory must be set, as
// it is called right here. SystemManager and the security manager keep a reference to the runner,
// so it must not be replaced later.
ZarnLocalServer::ZarnLocalServer(QMap<QString, QString> environment, ZarnLocalPlatform platform, QObject* parent)
    : McpServerBase(QStringLiteral("zarn-local"), QStringLiteral("1.0.0"), parent),
      m_environment(std::move(environment)),
      m_platform(std::move(platform)),
      m_runner(m_platform.runnerFactory()),
      m_printers(PrinterManager::create(*m_runner)),
      m_system(*m_runner, m_platform.interpreter, m_platform.systemInfo),
      m_network(*m_runner, m_platform.internetCheckHost),
      m_security(SecurityManager::create(*m_runner))
{
}

// After this body the members are destroyed in reverse order, so the managers go before the runner
// they refer to.
ZarnLocalServer::~ZarnLocalServer()
{
    // While the server and its managers are whole: the calls waiting for these children end.
    m_runner->killAll();
}

// Joins the health figures and the folder roots in one text. A failure to read the figures does
// not fail the call, because getHealth() puts it into its record as "error".
QCoro::Task<mcp::McpCallToolResult> ZarnLocalServer::getSystemInfo(Json)
{
    // Only roots whose variable is set are listed; with neither set, the text shows {}.
    Json roots = Json::object();
    if (m_environment.contains(QStringLiteral("APP_DOCUMENTS")))
        roots["Documents"] = toStd(m_environment.value(QStringLiteral("APP_DOCUMENTS")));
    if (m_environment.contains(QStringLiteral("DOWNLOADS")))
        roots["Downloads"] = toStd(m_environment.value(QStringLiteral("DOWNLOADS")));
    co_return textResult(QStringLiteral("System Diagnostics:\n") + indented(m_system.getHealth()) +
                         QStringLiteral("\n\nAvailable Roots:\n") + indented(roots));
}

// The file tools await nothing: their work is done on the calling thread before the task is handed
// back.
QCoro::Task<mcp::McpCallToolResult> ZarnLocalServer::listDirectory(Json arguments)
{
    co_return textResult(m_files.listDirectory(textArgument(arguments, "path")));
}

QCoro::Task<mcp::McpCallToolResult> ZarnLocalServer::readFileSnippet(Json arguments)
{
    const QString path = textArgument(arguments, "path");
    const qint64 lines = integerArgument(arguments, "max_lines", kDefaultLines);
    // The reader takes an int, so the 64-bit count is clamped first: -5 becomes 0 and 3000000000
    // becomes 2147483647. A bare cast could turn a large count into a negative one.
    co_return textResult(m_files.readFile(path, static_cast<int>(std::clamp<qint64>(lines, 0, std::numeric_limits<int>::max()))));
}

// Both arguments are checked before the search starts. When both are missing, the error names
// "directory", which is read first.
QCoro::Task<mcp::McpCallToolResult> ZarnLocalServer::searchFiles(Json arguments)
{
    const QString directory = textArgument(arguments, "directory");
    const QString term = textArgument(arguments, "search_term");
    co_return textResult(m_files.searchFiles(directory, term));
}

// The pattern of the printer and security tools: success returns from inside the try, and the
// handler only keeps the exception. The last line is therefore reached only after a failure.
QCoro::Task<mcp::McpCallToolResult> ZarnLocalServer::listPrinters(Json)
{
    std::exception_ptr failure;
    try {
        co_return textResult(co_await m_printers->listPrinters());
    } catch (...) {
        failure = std::current_exception();
    }
    co_return errorResult(failure);
}

QCoro::Task<mcp::McpCallToolResult> ZarnLocalServer::getPrintQueue(Json arguments)
{
    std::exception_ptr failure;
    try {
        // Read inside the try, so a missing or mistyped printer name also gives a flagged error
        // result here, where most other tools throw.
        const QString printer = textArgument(arguments, "printer_name");
        co_return textResult(co_await m_printers->getQueue(printer));
    } catch (...) {
        failure = std::current_exception();
    }
    co_return errorResult(failure);
}

// Being offline is a regular answer and carries no error flag.
QCoro::Task<mcp::McpCallToolResult> ZarnLocalServer::checkInternet(Json)
{
    const bool online = co_await m_network.checkInternet();
    co_return textResult(online ? QStringLiteral("Internet is accessible.") : QStringLiteral("No internet connection detected."));
}

// A failure arrives as text beginning "Error listing processes: ", so even then the result has no
// error flag.
QCoro::Task<mcp::McpCallToolResult> ZarnLocalServer::listProcesses(Json)
{
    co_return textResult(co_await m_system.listProcesses());
}

// The manager's compact JSON list is passed on unchanged; a PowerShell failure it throws becomes
// the flagged error result.
QCoro::Task<mcp::McpCallToolResult> ZarnLocalServer::checkFirewall(Json)
{
    std::exception_ptr failure;
    try {
        co_return textResult(co_await m_security->checkFirewall());
    } catch (...) {
        failure = std::current_exception();
    }
    co_return errorResult(failure);
}

QCoro::Task<mcp::McpCallToolResult> ZarnLocalServer::checkAntivirus(Json)
{
    std::exception_ptr failure;
    try {
        co_return textResult(co_await m_security->checkAntivirus());
    } catch (...) {
        failure = std::current_exception();
    }
    co_return errorResult(failure);
}

QCoro::Task<mcp::McpCallToolResult> ZarnLocalServer::checkPendingUpdates(Json)
{
    std::exception_ptr failure;
    try {
        co_return textResult(co_await m_security->checkPendingUpdates());
    } catch (...) {
        failure = std::current_exception();
    }
    co_return errorResult(failure);
}

// The pid has no default, so a call without one throws before anything is killed. The bool gives
// no reason: a pid without a kill request, a non-zero exit code and a runner failure share one
// answer.
QCoro::Task<mcp::McpCallToolResult> ZarnLocalServer::killProcess(Json arguments)
{
    const qint64 pid = integerArgument(arguments, "pid");
    const bool ended = co_await m_system.killProcess(pid);
    co_return textResult(ended ? QStringLiteral("Process terminated.") : QStringLiteral("Failed to terminate process."));
}

// As with killProcess, a false from the manager is told in the text only, without the error flag.
QCoro::Task<mcp::McpCallToolResult> ZarnLocalServer::flushDns(Json)
{
    const bool flushed = co_await m_network.flushDns();
    co_return textResult(flushed ? QStringLiteral("DNS cache flushed.") : QStringLiteral("Failed to flush DNS cache."));
}

// The interfaces come back directly as JSON, so there is nothing to await.
QCoro::Task<mcp::McpCallToolResult> ZarnLocalServer::listNetworkInterfaces(Json)
{
    co_return textResult(indented(m_network.getInterfaces()));
}

QCoro::Task<mcp::McpCallToolResult> ZarnLocalServer::clearPrintQueue(Json arguments)
{
    std::exception_ptr failure;
    try {
        const QString printer = textArgument(arguments, "printer_name");
        // Gives no value: coming back without an exception is the sign of success, so the
        // confirmation must stay after it and inside the try.
        co_await m_printers->clearQueue(printer);
        co_return textResult(QStringLiteral("Print queue cleared."));
    } catch (...) {
        failure = std::current_exception();
    }
    co_return errorResult(failure);
}

QCoro::Task<mcp::McpCallToolResult> ZarnLocalServer::getOsLogs(Json arguments)
{
    // Unlike "max_lines", the count needs no clamping to int, because getOsLogs takes it as a
    // qint64.
    const qint64 count = integerArgument(arguments, "count", kDefaultLogEntries);
    co_return textResult(co_await m_system.getOsLogs(count));
}

QCoro::Task<mcp::McpCallToolResult> ZarnLocalServer::getClipboard(Json)
{
    co_return textResult(co_await m_system.getClipboard());
}

QCoro::Task<mcp::McpCallToolResult> ZarnLocalServer::fetchUrl(Json arguments)
{
    const QString url = textArgument(arguments, "url");
    // Null stands for no headers, whether the key is absent or null itself. An empty object is
    // passed on as an empty object.
    Json headers = nullptr;
    if (present(arguments, "headers")) {
        if (!arguments["headers"].is_object())
            wrongArgument("headers", "must be an object");
        headers = arguments["headers"];
    }
    co_return textResult(co_await m_network.fetchUrl(url, std::move(headers)));
}

QCoro::Task<mcp::McpCallToolResult> ZarnLocalServer::executeCommand(Json arguments)
{
    const QString command = textArgument(arguments, "command");
    // Null stands for no arguments. Only the list itself is checked here; its elements are checked
    // by SystemManager, so a number among them gives an error text instead of an exception.
    Json commandArguments = nullptr;
    if (present(arguments, "args")) {
        if (!arguments["args"].is_array())
            wrongArgument("args", "must be a list");
        commandArguments = arguments["args"];
    }
    // Stays empty, meaning the current folder, unless the call names one; a value that is not text
    // throws.
    QString workingDirectory;
    if (present(arguments, "workingDirectory"))
        workingDirectory = textArgument(arguments, "workingDirectory");
    // A non-zero exit code is part of the answer, not a failure of the call.
    co_return textResult(co_await m_system.executeCommand(command, std::move(commandArguments), workingDirectory));
}

// Both arguments are required. An empty content counts as given, while one left out throws before
// the file is touched.
QCoro::Task<mcp::McpCallToolResult> ZarnLocalServer::writeFile(Json arguments)
{
    const QString path = textArgument(arguments, "path");
    const QString content = textArgument(arguments, "content");
    co_return textResult(m_files.writeFile(path, content));
}

// The prompts have no error result to fall back on: an exception from the manager leaves the
// coroutine and fails the prompt.
QCoro::Task<mcp::McpGetPromptResult> ZarnLocalServer::printerDiagnose(Json)
{
    const QString printers = co_await m_printers->listPrinters();
    co_return userPrompt("Printer diagnostic context",
                         QStringLiteral("Analyze the printer status and help the user resolve issues:\n\nPrinters:\n") + printers);
}

// A failed reading stays inside the JSON as "error", so the prompt is still produced.
QCoro::Task<mcp::McpGetPromptResult> ZarnLocalServer::systemTuneup(Json)
{
    co_return userPrompt("System health context",
                         QStringLiteral("Identify bottlenecks in the system:\n\nHealth Metrics:\n") + indented(m_system.getHealth()));
}

QCoro::Task<mcp::McpGetPromptResult> ZarnLocalServer::securityAudit(Json)
{
    // The checks run one after the other: the antivirus check starts when the firewall answer is
    // in. If either throws, no prompt is built, so the instructions never appear with one status
    // missing.
    const QString firewall = co_await m_security->checkFirewall();
    const QString antivirus = co_await m_security->checkAntivirus();
    // The JSON lists go in as the manager gave them. The instructions speak of disabled and
    // True/Enabled, so a change in what the scripts print may need new wording here.
    const QString text = QStringLiteral("You are a Cyber Security Expert. I have run a quick audit of the local machine.\n"
                                        "\n"
                                        "FIREWALL STATUS:\n") +
                         firewall +
                         QStringLiteral("\n"
                                        "\n"
                                        "ANTIVIRUS STATUS:\n") +
                         antivirus +
                         QStringLiteral("\n"
                                        "\n"
                                        "INSTRUCTIONS:\n"
                                        "1. If Firewall is disabled, WARN the user immediately.\n"
                                        "2. If Antivirus is disabled, tell them to enable Windows Defender or check their settings.\n"
                                        "3. If everything is True/Enabled, give them a \"Green Shield\" emoji and reassure them.\n");
    co_return userPrompt("Security audit context", text);
}

QCoro::Task<mcp::McpGetPromptResult> ZarnLocalServer::networkFix(Json)
{
    // Awaited before the interfaces are read, so the list shows them as they are after the check.
    const bool online = co_await m_network.checkInternet();
    const Json interfaces = m_network.getInterfaces();
    // The brackets round the choice of ONLINE or OFFLINE are needed, because + binds tighter than
    // ?: and would make the text so far part of the condition. The tool name flush_dns in the
    // instructions must match the one registered in setupTools.
    const QString text = QStringLiteral("You are a Network Engineer. Help the user fix their connection.\n"
                                        "\n"
                                        "INTERNET CONNECTIVITY: ") +
                         (online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE")) +
                         QStringLiteral("\n"
                                        "\n"
                                        "INTERFACES:\n") +
                         indented(interfaces) +
                         QStringLiteral("\n"
                                        "\n"
                                        "INSTRUCTIONS:\n"
                                        "1. If OFFLINE, check if they have local IP addresses.\n"
                                        "2. Suggest 'flush_dns' if they have an IP but no internet.\n"
                                        "3. Suggest checking physical cables or Wi-Fi if no local IP is present.\n");
    co_return userPrompt("Network fixing context", text);
}

// Puts tools and prompts on the server handed in. Their handlers hold a plain pointer to this
// object, so they must not be called once it is gone.
void ZarnLocalServer::setupCapabilities(mcp::McpServer& server)
{
    setupTools(server);
    setupPrompts(server);
}

void ZarnLocalServer::setupTools(mcp::McpServer& server)
{
    using Method = QCoro::Task<mcp::McpCallToolResult> (ZarnLocalServer::*)(Json);
    // A pointer to member lets one lambda register every tool. Capturing by reference is enough
    // for add itself, which is used only within this function.
    auto add = [&](const char* name, const char* description, Json schema, Method method) {
        mcp::McpServerTool tool;
        tool.name = QLatin1String(name);
        tool.description = QLatin1String(description);
        tool.inputSchema = std::move(schema);
        // Outlives this function, so it captures this and method by value. It is no coroutine
        // itself: it returns the member's task, and the arguments are moved into that coroutine's
        // own parameter, where they last across its waits.
        tool.handler = [this, method](Json arguments) { return (this->*method)(std::move(arguments)); };
        server.registerTool(std::move(tool));
    };
    // Works on a copy and returns it, so it can wrap a schemaProperty call in place.
    auto withDefault = [](Json property, int value) {
        property["default"] = value;
        return property;
    };
    // Shared by the tools without arguments; each add call takes its own copy.
    const Json none = objectSchema(Json::object());

    Json readProperties = Json::object();
    readProperties["path"] = schemaProperty("string", "Absolute path to file");
    // The same constant as the fallback in readFileSnippet, so the announced default and the
    // applied one cannot drift apart.
    readProperties["max_lines"] = withDefault(schemaProperty("integer", "Maximum lines to read"), kDefaultLines);

    Json searchProperties = Json::object();
    searchProperties["directory"] = schemaProperty("string", "Root directory to search in");
    searchProperties["search_term"] = schemaProperty("string", "Partial filename to look for");

    // These three property sets are built elsewhere. Their keys must agree with what the handlers
    // read: url and headers; command, args and workingDirectory; path and content.
    const Json fetchProperties = fetchUrlProperties();
    const Json commandProperties = executeCommandProperties();
    const Json writeProperties = writeFileProperties();

    add("get_system_info", "Get comprehensive system information, including OS, hardware, and app directory roots.", none,
        &ZarnLocalServer::getSystemInfo);
    // The list after the properties names the arguments a call must give. Keep it in step with the
    // handler: "path" is read with textArgument, which throws when it is absent.
    add("list_directory", "List contents of a directory",
        objectSchema(Json::object({{"path", schemaProperty("string", "Directory path")}}), {"path"}),
        &ZarnLocalServer::listDirectory);
    add("read_file_snippet", "Read the first N lines of a text file. Safe for large files.", objectSchema(readProperties, {"path"}),
        &ZarnLocalServer::readFileSnippet);
    add("search_files", "Search for files by name matching a search term within a directory (recursive).",
        objectSchema(searchProperties, {"directory", "search_term"}), &ZarnLocalServer::searchFiles);
    add("list_printers", "Lists all installed printers and their current status.", none, &ZarnLocalServer::listPrinters);
    add("get_print_queue", "Retrieves the detailed list of print jobs currently waiting in a specific printer.",
        objectSchema(Json::object({{"printer_name", schemaProperty("string", "Exact name of the printer")}}), {"printer_name"}),
        &ZarnLocalServer::getPrintQueue);
    add("check_internet", "Checks if the system has active internet connectivity.", none, &ZarnLocalServer::checkInternet);
    add("list_processes", "List running processes with CPU and Memory info (Desktop Only).", none, &ZarnLocalServer::listProcesses);
    add("check_firewall",
        "Checks if the operating system's firewall is active. Returns the status of Domain, Private, and Public profiles.", none,
        &ZarnLocalServer::checkFirewall);
    add("check_antivirus", "Checks the status of the built-in antivirus (Windows Defender or macOS Gatekeeper/XProtect).", none,
        &ZarnLocalServer::checkAntivirus);
    add("check_pending_updates", "Scans for pending operating system updates.", none, &ZarnLocalServer::checkPendingUpdates);
    add("kill_process", "Terminates a process by its PID. Use with caution.",
        objectSchema(Json::object({{"pid", schemaProperty("integer", "The Process ID to kill")}}), {"pid"}),
        &ZarnLocalServer::killProcess);
    add("flush_dns", "Clears the system DNS resolver cache.", none, &ZarnLocalServer::flushDns);
    add("list_network_interfaces", "List all network interfaces and their IP addresses.", none,
        &ZarnLocalServer::listNetworkInterfaces);
    add("clear_print_queue", "Cancels all print jobs for a specific printer.",
        objectSchema(Json::object({{"printer_name", schemaProperty("string", "Name of the printer")}}), {"printer_name"}),
        &ZarnLocalServer::clearPrintQueue);
    // No list of required names, as the count may be left out; the default of 50 shown here is
    // also the handler's fallback.
    add("get_os_logs", "Retrieves the most recent system logs for troubleshooting.",
        objectSchema(Json::object({{"count", withDefault(schemaProperty("integer", "Number of log entries to retrieve"), kDefaultLogEntries)}})),
        &ZarnLocalServer::getOsLogs);
    add("get_clipboard", "Gets the current text content of the system clipboard.", none, &ZarnLocalServer::getClipboard);
    add("fetch_url", "Fetch content from a URL via HTTP GET request", objectSchema(fetchProperties, {"url"}),
        &ZarnLocalServer::fetchUrl);
    add("execute_command", "Execute a system command (Desktop Only)", objectSchema(commandProperties, {"command"}),
        &ZarnLocalServer::executeCommand);
    add("write_file", "Write text to a file (Overwrite).", objectSchema(writeProperties, {"path", "content"}),
        &ZarnLocalServer::writeFile);
}

// Binds prompts the way setupTools binds tools, but without an argument schema: the four handlers
// ignore the arguments they are given.
void ZarnLocalServer::setupPrompts(mcp::McpServer& server)
{
    using Method = QCoro::Task<mcp::McpGetPromptResult> (ZarnLocalServer::*)(Json);
    auto add = [&](const char* name, const char* description, Method method) {
        mcp::McpServerPrompt prompt;
        prompt.name = QLatin1String(name);
        prompt.description = QLatin1String(description);
        prompt.handler = [this, method](Json arguments) { return (this->*method)(std::move(arguments)); };
        server.registerPrompt(std::move(prompt));
    };
    add("printer_diagnose", "Diagnose printer issues with auto-scan.", &ZarnLocalServer::printerDiagnose);
    add("system_tuneup", "Check why the computer is slow.", &ZarnLocalServer::systemTuneup);
    add("security_audit", "Run a quick security audit of the local machine.", &ZarnLocalServer::securityAudit);
    add("network_fix", "Diagnose and suggest network fixes.", &ZarnLocalServer::networkFix);
}

QCoro::Task<> startZarnLocalServer(mcp::IsolateStartupArgs args)
{
    // Not freed here: args.owner becomes the QObject parent and deletes it. The object has to
    // outlast this coroutine, because the registered handlers point to it.
    auto* server = new ZarnLocalServer(args.environment, ZarnLocalPlatform::forThisMachine(), args.owner);
    co_await server->start(args.replyPort);
}

}  // namespace zarn
