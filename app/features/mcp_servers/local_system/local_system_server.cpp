/*
 * Offers this machine to a model through MCP tools and prompts for files, processes, system
 * figures, web fetches and commands. setupCapabilities() registers each tool with a handler that
 * calls a member coroutine, which reads any arguments it needs, does the work and wraps the text
 * in a result. Child processes share m_runner, and the system-specific parts come in through
 * LocalSystemPlatform. Failures of the work itself become results, while some argument checks
 * throw out of the coroutine, depending on whether they stand inside its try block.
 */
#include "local_system_server.h"

#include "features/mcp_servers/common/strict_utf8.h"
#include "features/mcp_servers/common/tool_output.h"
#include "features/mcp_servers/common/web_fetch.h"
#include "features/mcp_servers/common/machine_tool_schemas.h"
#include "platform/directory_reader.h"
#include "platform/linux_process_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <stdexcept>

namespace zarn {

namespace {

// Unset leaves hasErrorFlag false, so the result makes no statement about errors; Cleared states
// outright that there was none.
enum class Flag { Set, Cleared, Unset };

mcp::McpCallToolResult textResult(const QString& text, Flag flag)
{
    mcp::McpCallToolResult result;
    result.content.push_back(mcp::McpContent::text(text));
    result.isError = flag == Flag::Set;
    result.hasErrorFlag = flag != Flag::Unset;
    return result;
}

mcp::McpCallToolResult failure(const char* prefix, const QString& text)
{
    return textResult(QLatin1String(prefix) + text, Flag::Set);
}

// Call it only inside a catch block, since elsewhere std::current_exception() is null.
QString currentFailure() { return mcp::errorText(std::current_exception()); }

bool present(const Json& arguments, const char* key)
{
    // A JSON null counts as absent, so an optional argument may be sent as null. The key is looked
    // up with [] last, because on a const object that needs the key to exist.
    return arguments.is_object() && arguments.contains(key) && !arguments[key].is_null();
}

// A text argument; anything else is a failure with this text.
QString textArgument(const Json& arguments, const char* key)
{
    if (!present(arguments, key))
        throw std::invalid_argument(QStringLiteral("The argument \"%1\" is missing").arg(QLatin1String(key)).toStdString());
    if (!arguments[key].is_string())
        throw std::invalid_argument(QStringLiteral("The argument \"%1\" must be text").arg(QLatin1String(key)).toStdString());
    return fromStd(arguments[key].get<std::string>());
}

// Regular files below `root` whose lower-cased name holds `pattern`, links not followed; stops at
// `limit` matches. A folder that cannot be read fails the whole walk.
void walk(const QString& folder, const QString& pattern, int limit, QStringList& found)
{
    // The caller must pass the pattern in lower case, as only the file name is converted here. An
    // empty pattern matches every regular file.
    for (const DirectoryEntry& entry : readDirectory(folder)) {
        // The list is shared by the whole recursion, so a limit reached deep down also ends the
        // loops of the folders above.
        if (found.size() >= limit)
            return;
        // Keeps the root from giving a double slash: "/" and "etc" make "/etc", "/home" and "a"
        // make "/home/a".
        const QString path = folder.endsWith(QLatin1Char('/')) ? folder + entry.name : folder + QLatin1Char('/') + entry.name;
        if (entry.isDirectory) {
            walk(path, pattern, limit, found);
        } else if (entry.isRegularFile && entry.name.toLower().contains(pattern)) {
            found << path;
        }
    }
}

}  // namespace

// Supplies the Linux implementations. The runner comes as a factory because each server makes and
// owns one, whose children it kills when it is destroyed.
LocalSystemPlatform LocalSystemPlatform::forThisMachine()
{
    LocalSystemPlatform platform;
    platform.systemInfo = std::make_shared<LinuxSystemInfo>();
    platform.interpreter = CommandInterpreter::forThisPlatform();
    platform.runnerFactory = [] { return std::make_unique<LinuxProcessRunner>(); };
    return platform;
}

// The runner is made from the member m_platform, as the parameter has been moved from by then.
// Members are initialised in declaration order, so m_platform has to be declared before m_runner.
LocalSystemServer::LocalSystemServer(QMap<QString, QString> environment, LocalSystemPlatform platform, QObject* parent)
    : McpServerBase(QStringLiteral("zarn-local-system"), QStringLiteral("1.0.0"), parent),
      m_environment(std::move(environment)),
      m_platform(std::move(platform)),
      m_runner(m_platform.runnerFactory())
{
}

LocalSystemServer::~LocalSystemServer()
{
    // While the server is whole: the calls waiting for these children end with an error result.
    m_runner->killAll();
}

bool LocalSystemServer::isPingableHost(const QString& host)
{
    if (host.isEmpty() || host.startsWith(QLatin1Char('-')))
        return false;
    // Takes address literals first; an IPv6 one such as ::1 has colons, which the name pattern
    // below does not accept.
    if (!QHostAddress(host).isNull())
        return true;
    // The lookahead holds the whole name to 253 characters, a final dot aside. Each label has 1 to
    // 63 characters and starts and ends with a letter or digit: "my-host.local." passes, while
    // "a..b", "a-.b" and "a_b" do not.
    static const QRegularExpression name(QStringLiteral(
        "^(?=.{1,253}\\.?$)[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\\.?$"));
    return name.match(host).hasMatch();
}

// The zarn:: qualifier is needed, because the bare name would find this member again and recurse
// without end.
QString LocalSystemServer::decodeUtf8Strictly(const QByteArray& bytes) { return zarn::decodeUtf8Strictly(bytes); }

QCoro::Task<mcp::McpCallToolResult> LocalSystemServer::getPlatformInfo(Json)
{
    const SystemInfo& info = *m_platform.systemInfo;
    QString text = QStringLiteral("Platform: %1\n").arg(info.platformName());
    text += QStringLiteral("Version: %1\n").arg(info.osVersion());
    text += QStringLiteral("Qt Version: %1\n").arg(QLatin1String(qVersion()));
    text += QStringLiteral("Current Directory: %1\n").arg(QDir::currentPath());
    text += QStringLiteral("\nAvailable Roots:\n");
    // A root is listed only when the environment given to the server names it; the heading stays
    // even when neither is there.
    if (m_environment.contains(QStringLiteral("APP_DOCUMENTS")))
        text += QStringLiteral("Documents: %1\n").arg(m_environment.value(QStringLiteral("APP_DOCUMENTS")));
    if (m_environment.contains(QStringLiteral("DOWNLOADS")))
        text += QStringLiteral("Downloads: %1\n").arg(m_environment.value(QStringLiteral("DOWNLOADS")));
    co_return textResult(text, Flag::Unset);
}

QCoro::Task<mcp::McpCallToolResult> LocalSystemServer::listDirectory(Json arguments)
{
    // Stands outside the try block, so a missing or non-text path leaves as an exception. In
    // readFile() the same mistake becomes an error result.
    const QString path = textArgument(arguments, "path");
    // Also turns away a path that exists but is a file.
    if (!QFileInfo(path).isDir())
        co_return failure("Directory not found: ", path);
    try {
        QString text = QStringLiteral("Contents of %1:\n").arg(path);
        for (const DirectoryEntry& entry : readDirectory(path))
            text += (entry.leadsToDirectory ? QStringLiteral("[DIR] ") : QStringLiteral("[FILE] ")) + entry.name + QLatin1Char('\n');
        co_return textResult(text, Flag::Unset);
    } catch (...) {
        co_return failure("Error listing directory: ", currentFailure());
    }
}

QCoro::Task<mcp::McpCallToolResult> LocalSystemServer::fetchUrl(Json arguments)
{
    const QString address = textArgument(arguments, "url");
    // A wrong type of "headers" throws to the caller, while failures from the fetch itself end in
    // the result at the bottom.
    if (present(arguments, "headers") && !arguments["headers"].is_object())
        throw std::invalid_argument("The argument \"headers\" must be an object");
    QString problem;
    try {
        // Built before the co_await: g++ 12 mishandles a conditional's temporaries inside one.
        Json headers;
        // Without the argument the value stays null, which applyRequestHeaders() takes as no
        // headers.
        if (present(arguments, "headers"))
            headers = arguments["headers"];
        const FetchedPage page = co_await fetchWebPage(address, std::move(headers), kFetchTimeoutMs);
        // Malformed bytes are replaced rather than refused, so a page in another encoding still
        // gives some text, unlike a file in readFile().
        QString body = QString::fromUtf8(page.body);
        if (page.cut)
            body += cutNote(QStringLiteral("the rest of the body was not downloaded."));
        // An HTTP status such as 404 is still an ordinary answer without an error flag. The body
        // is filled in last, so a "%1" within it is not taken for a placeholder.
        co_return textResult(QStringLiteral("Status Code: %1\n\n%2").arg(page.status).arg(body), Flag::Unset);
    } catch (...) {
        problem = currentFailure();
    }
    co_return failure("Error fetching URL: ", problem);
}

QCoro::Task<mcp::McpCallToolResult> LocalSystemServer::executeCommand(Json arguments)
{
    const QString command = textArgument(arguments, "command");
    if (present(arguments, "args") && !arguments["args"].is_array())
        throw std::invalid_argument("The argument \"args\" must be a list");
    QString problem;
    try {
        QStringList commandArguments;
        if (present(arguments, "args")) {
            for (const Json& item : arguments["args"]) {
                // Thrown inside the try block, so a bad element becomes an error result, whereas a
                // list of the wrong type throws to the caller above.
                if (!item.is_string())
                    throw std::invalid_argument("Every element of \"args\" must be text");
                commandArguments << fromStd(item.get<std::string>());
            }
        }
        // The interpreter decides how the command is started, then the time and output limits are
        // added. The working directory is set only when given, so otherwise the request keeps its
        // default.
        ProcessRequest request = boundedCommand(m_platform.interpreter.command(command, commandArguments));
        if (present(arguments, "workingDirectory"))
            request.workingDirectory = textArgument(arguments, "workingDirectory");
        const ProcessResult result = co_await m_runner->run(std::move(request));
        // A non-zero exit code marks an error but keeps the output of both streams, so the reason
        // printed by the command is not lost.
        co_return textResult(commandResultText(result), result.exitCode != 0 ? Flag::Set : Flag::Cleared);
    } catch (...) {
        problem = currentFailure();
    }
    co_return failure("Error executing command: ", problem);
}

QCoro::Task<mcp::McpCallToolResult> LocalSystemServer::readFile(Json arguments)
{
    try {
        const QString path = textArgument(arguments, "path");
        // Covers folders as well as missing paths, before any attempt to open them.
        if (!QFileInfo(path).isFile())
            co_return failure("Error: File not found at ", path);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        // One byte past the limit tells whether there is more.
        QByteArray bytes = file.read(kToolOutputLimitBytes + 1);
        // A read that fails partway can return the bytes it got, so without this test a broken
        // read would pass for a short file.
        if (file.error() != QFileDevice::NoError)
            throw std::runtime_error(file.errorString().toStdString());
        if (bytes.size() <= kToolOutputLimitBytes)
            co_return textResult(decodeUtf8Strictly(bytes), Flag::Unset);
        // Here the array holds 1048577 bytes, one too many. It is cut at the last whole character
        // within the limit, because the strict decoder would refuse a split one.
        bytes.truncate(wholeCharacters(bytes, kToolOutputLimitBytes));
        co_return textResult(decodeUtf8Strictly(bytes)
                                 + cutNote(QStringLiteral("the file has %1 bytes; the rest was not read.").arg(file.size())),
                             Flag::Unset);
    } catch (...) {
        co_return failure("Error reading file: ", currentFailure());
    }
}

QCoro::Task<mcp::McpCallToolResult> LocalSystemServer::writeFile(Json arguments)
{
    try {
        // Both arguments are read before the file is opened: opening with Truncate empties it, so
        // a missing "content" found later would already have cost the old text.
        const QString path = textArgument(arguments, "path");
        const QString content = textArgument(arguments, "content");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error(file.errorString().toStdString());
        const QByteArray bytes = content.toUtf8();
        // QFile buffers its writes, so an error such as a full disk may show only at flush(). A
        // short write counts as a failure too.
        if (file.write(bytes) != bytes.size() || !file.flush())
            throw std::runtime_error(file.errorString().toStdString());
        file.close();
        co_return textResult(QStringLiteral("Successfully wrote to %1").arg(path), Flag::Unset);
    } catch (...) {
        co_return failure("Error writing file: ", currentFailure());
    }
}

QCoro::Task<mcp::McpCallToolResult> LocalSystemServer::searchFiles(Json arguments)
{
    try {
        const QString path = textArgument(arguments, "path");
        // walk() compares against lower-cased names, so the pattern is converted once here. The
        // message for no matches therefore shows it in lower case.
        const QString pattern = textArgument(arguments, "pattern").toLower();
        if (!QFileInfo(path).isDir())
            co_return failure("Error: Directory not found at ", path);
        QStringList found;
        walk(path, pattern, kSearchLimit, found);
        // Finding nothing is an ordinary answer, not an error. Both texts go through one arg()
        // call, so a "%2" in the pattern is not replaced by the path.
        if (found.isEmpty())
            co_return textResult(QStringLiteral("No files found matching \"%1\" in %2").arg(pattern, path), Flag::Unset);
        co_return textResult(found.join(QLatin1Char('\n')), Flag::Unset);
    } catch (...) {
        co_return failure("Error searching files: ", currentFailure());
    }
}

QCoro::Task<mcp::McpCallToolResult> LocalSystemServer::listProcesses(Json)
{
    QString problem;
    try {
        const ProcessResult result = co_await m_runner->run(m_platform.interpreter.processList());
        // Standard output is returned on success and standard error on failure; the other stream
        // is dropped in each case.
        if (result.exitCode == 0)
            co_return textResult(QString::fromLocal8Bit(result.standardOutput), Flag::Unset);
        co_return failure("Error listing processes: ", QString::fromLocal8Bit(result.standardError));
    } catch (...) {
        problem = currentFailure();
    }
    co_return failure("Error listing processes: ", problem);
}

QCoro::Task<mcp::McpCallToolResult> LocalSystemServer::getSystemResources(Json)
{
    const SystemInfo& info = *m_platform.systemInfo;
    constexpr quint64 kMegabyte = 1048576;
    try {
        // Read before any text is built, so a failure here goes straight to the shorter answer in
        // the catch block.
        const MemoryFigures memory = info.memory();
        QString text = QStringLiteral("Architecture: %1\n").arg(info.architecture());
        text += QStringLiteral("Kernel: %1 %2\n").arg(info.kernelName(), info.kernelVersion());
        text += QStringLiteral("Cores: %1\n").arg(info.logicalProcessors());
        // Whole megabytes, rounded down by the integer division: 1572864 bytes show as 1 MB.
        text += QStringLiteral("Total Memory: %1 MB\n").arg(memory.totalBytes / kMegabyte);
        text += QStringLiteral("Free Memory: %1 MB\n").arg(memory.freeBytes / kMegabyte);
        co_return textResult(text, Flag::Unset);
    } catch (...) {
        // Answers with the platform, version and core count instead of the memory figures. The
        // error is named in the text, but the result carries no error flag.
        co_return textResult(QStringLiteral("Error getting detailed stats: %1\nBasic Info:\nOS: %2 %3\nCores: %4")
                                 .arg(currentFailure(), info.platformName(), info.osVersion())
                                 .arg(info.logicalProcessors()),
                             Flag::Unset);
    }
}

QCoro::Task<mcp::McpCallToolResult> LocalSystemServer::netPing(Json arguments)
{
    QString problem;
    try {
        const QString host = textArgument(arguments, "host");
        // An option in place of a host ("-t" pings for ever) never reaches ping.
        if (!isPingableHost(host))
            throw std::invalid_argument(QStringLiteral("Not a host name or IP address: %1").arg(host).toStdString());
        // Runs only after the host check has passed, so the interpreter gets either an address
        // literal or a name of the accepted form.
        const ProcessResult result = co_await m_runner->run(m_platform.interpreter.ping(host));
        // A ping that ran but exited with a non-zero code keeps its own output, marked as an
        // error. The text at the bottom is for a refused host or an exception from the run.
        co_return textResult(QString::fromLocal8Bit(result.standardOutput + result.standardError),
                             result.exitCode != 0 ? Flag::Set : Flag::Cleared);
    } catch (...) {
        problem = currentFailure();
    }
    co_return failure("Error running ping: ", problem);
}

void LocalSystemServer::setupCapabilities(mcp::McpServer& server)
{
    using Method = QCoro::Task<mcp::McpCallToolResult> (LocalSystemServer::*)(Json);
    // Members are registered through one pointer type, which is why tools without arguments still
    // take a Json.
    auto add = [&](const char* name, const char* description, Json schema, Method method) {
        mcp::McpServerTool tool;
        tool.name = QLatin1String(name);
        tool.description = QLatin1String(description);
        tool.inputSchema = std::move(schema);
        // The handler holds a plain pointer to this server, so it must not be called after the
        // server is destroyed. The arguments are moved into the coroutine's own parameter, which
        // stays valid across its waits.
        tool.handler = [this, method](Json arguments) { return (this->*method)(std::move(arguments)); };
        server.registerTool(std::move(tool));
    };

    const Json fetchProperties = fetchUrlProperties();
    const Json commandProperties = executeCommandProperties();
    const Json writeProperties = writeFileProperties();

    // The keys must match the names searchFiles() asks for. Nothing ties the two together, so a
    // rename has to be made in both places.
    Json searchProperties = Json::object();
    searchProperties["path"] = schemaProperty("string", "Root directory to search in");
    searchProperties["pattern"] = schemaProperty("string", "Substring to match in filename (case-insensitive)");

    add("get_platform_info", "Get information about the current platform and available directory roots",
        objectSchema(Json::object()), &LocalSystemServer::getPlatformInfo);
    add("list_directory", "List contents of a directory",
        objectSchema(Json::object({{"path", schemaProperty("string", "Directory path")}}), {"path"}),
        &LocalSystemServer::listDirectory);
    // The list after the properties holds the names the handler cannot do without; "headers" is
    // left out because fetchUrl() works without it.
    add("fetch_url", "Fetch content from a URL via HTTP GET request", objectSchema(fetchProperties, {"url"}),
        &LocalSystemServer::fetchUrl);
    add("execute_command", "Execute a system command (Desktop Only)", objectSchema(commandProperties, {"command"}),
        &LocalSystemServer::executeCommand);
    add("read_file", "Read the contents of a text file",
        objectSchema(Json::object({{"path", schemaProperty("string", "Absolute path to the file")}}), {"path"}),
        &LocalSystemServer::readFile);
    add("write_file", "Write text to a file (Overwrite). Be careful with this tool.",
        objectSchema(writeProperties, {"path", "content"}), &LocalSystemServer::writeFile);
    add("search_files", "Search for files matching a pattern in a directory (Recursive)",
        objectSchema(searchProperties, {"path", "pattern"}), &LocalSystemServer::searchFiles);
    add("list_processes", "List running processes", objectSchema(Json::object()), &LocalSystemServer::listProcesses);
    add("get_system_resources", "Get system memory and CPU architecture info", objectSchema(Json::object()),
        &LocalSystemServer::getSystemResources);
    add("net_ping", "Ping a host to check connectivity",
        objectSchema(Json::object({{"host", schemaProperty("string", "Hostname or IP address")}}), {"host"}),
        &LocalSystemServer::netPing);
    setupPrompts(server);
}

void LocalSystemServer::setupPrompts(mcp::McpServer& server)
{
    mcp::McpServerPrompt diagnose;
    diagnose.name = QStringLiteral("diagnose_error");
    diagnose.description = QStringLiteral("Analyze system logs for errors");
    // The false marks the argument as optional, in line with the handler, which puts a fixed text
    // in place of a missing or null context.
    diagnose.arguments.push_back({QStringLiteral("error_context"), QStringLiteral("User description of what went wrong"), false});
    // The coroutine reaches this server through the lambda's capture. It has no co_await now; with
    // one added, the lambda object would have to outlive the wait.
    diagnose.handler = [this](Json arguments) -> QCoro::Task<mcp::McpGetPromptResult> {
        QString context = QStringLiteral("No context provided");
        // A context that is present but not text throws from textArgument() and is not replaced by
        // the default.
        if (present(arguments, "error_context"))
            context = textArgument(arguments, "error_context");
        const SystemInfo& info = *m_platform.systemInfo;
        mcp::McpGetPromptResult result;
        result.description = QStringLiteral("Diagnosis of system errors");
        result.messages.push_back(
            {QStringLiteral("user"),
             mcp::McpContent::text(QStringLiteral("Please analyze the following system environment to diagnose the issue.\n\n"
                                                  "Context: %1\n").arg(context))});
        // The system facts go in a second user message, apart from the context text.
        result.messages.push_back(
            {QStringLiteral("user"), mcp::McpContent::text(QStringLiteral("Environment:\nOperating System: %1\nVersion: %2")
                                                               .arg(info.platformName(), info.osVersion()))});
        co_return result;
    };
    server.registerPrompt(std::move(diagnose));

    mcp::McpServerPrompt summarize;
    summarize.name = QStringLiteral("summarize_system");
    summarize.description = QStringLiteral("Summarize the current system environment");
    // Captures nothing, as the prompt is a fixed text and carries no system figures itself.
    summarize.handler = [](Json) -> QCoro::Task<mcp::McpGetPromptResult> {
        mcp::McpGetPromptResult result;
        result.description = QStringLiteral("System Summary");
        result.messages.push_back(
            {QStringLiteral("user"), mcp::McpContent::text(QStringLiteral("Please provide a concise summary of the current host system."))});
        co_return result;
    };
    server.registerPrompt(std::move(summarize));
}

QCoro::Task<> startLocalSystemServer(mcp::IsolateStartupArgs args)
{
    // The server gets args.owner as its QObject parent, which deletes it, so it is not deleted
    // here and can live on after this coroutine ends.
    auto* server = new LocalSystemServer(args.environment, LocalSystemPlatform::forThisMachine(), args.owner);
    co_await server->start(args.replyPort);
}

}  // namespace zarn
