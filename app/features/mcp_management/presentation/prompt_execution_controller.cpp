/*
 * Runs the requests behind two dialogs: one executes a prompt, the other reads a resource, each on
 * a connected server. A request is a coroutine that nobody awaits; it gets copies of the ids and a
 * QPointer to its controller, so a reply that arrives after the controller is destroyed is logged
 * and otherwise dropped. Result and error are separate optionals, both cleared at the start, and
 * the reply fills one of them. open() has to come first, because execute() and load() send the ids
 * it stored.
 */
#include "prompt_execution_controller.h"

#include "core/logging/logger_service.h"
#include "core/services/service_locator.h"
#include "core/state/property_changes.h"
#include "multi_mcp_notifier.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace zarn {

namespace {

// Content that is not text is shown as a placeholder: type "image" gives "[image content]".
QString contentText(const mcp::McpContent& content)
{
    if (content.type() == QLatin1String("text"))
        return content.text();
    return QStringLiteral("[") + content.type() + QStringLiteral(" content]");
}

void toClipboard(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

}  // namespace

// Clears the previous prompt's texts, result and error before the lookup, so a prompt that is not
// found leaves the dialog with its name, no fields and a return value of false.
bool PromptExecutionController::open(const QString& serverId, const QString& promptName)
{
    const PropertyChanges changes(*this, "promptChanged()");
    m_serverId = serverId;
    m_name = promptName;
    m_description.clear();
    QList<PromptArgumentModel::Argument> arguments;
    m_argumentOrder.clear();
    m_values.clear();
    m_result.reset();
    m_error.reset();
    m_executing = false;
    bool found = false;
    if (m_provider) {
        if (const ConnectedServer* server = findConnectedServer(m_provider->state().connectedServers, serverId)) {
            for (const mcp::McpPrompt& prompt : server->prompts) {
                if (prompt.name != promptName)
                    continue;
                found = true;
                m_description = prompt.description;
                for (const mcp::McpPromptArgument& argument : prompt.arguments) {
                    m_argumentOrder << argument.name;
                    // The field size is guessed from the argument's name, case-sensitively and by
                    // substring: "text" and "context" both get a multi-line field, "Text" does
                    // not.
                    arguments.append({argument.name, argument.description, argument.required,
                                      argument.name.contains(QLatin1String("description"))
                                          || argument.name.contains(QLatin1String("text"))});
                }
                break;
            }
        }
    }
    m_arguments->setArguments(std::move(arguments));
    Q_EMIT promptChanged();
    changes.emitChanged(*this);
    return found;
}

void PromptExecutionController::execute()
{
    // A second call while a request is running does nothing.
    if (!m_provider || m_executing)
        return;
    const PropertyChanges changes(*this, "promptChanged()");
    // Has to be set before the coroutine below is called: a QCoro task starts running at once, and
    // a request that ended without suspending would otherwise have its final false overwritten.
    m_executing = true;
    m_error.reset();
    m_result.reset();
    changes.emitChanged(*this);
    Json arguments = Json::object();
    // Goes by the prompt's own argument list, so a text set under any other name is not sent.
    // Empty texts are left out, even for a required argument: with "a" set to "x" and "b" empty,
    // the request carries just "a".
    for (const QString& name : std::as_const(m_argumentOrder)) {
        const QString text = m_values.value(name);
        if (!text.isEmpty())
            arguments[name.toStdString()] = text.toStdString();
    }
    // With no filled argument the request gets no arguments value at all instead of an empty
    // object.
    std::optional<Json> sent;
    if (!arguments.empty())
        sent = arguments;
    // The lambda captures nothing and takes everything as parameters on purpose. Parameters are
    // copied into the coroutine frame, while captures would live in the temporary lambda, which is
    // gone once this statement ends and the coroutine is still suspended.
    [](QPointer<PromptExecutionController> self, MultiMcpService* service, QString serverId, QString name,
       std::optional<Json> args) -> QCoro::Task<> {
        QString text;
        std::exception_ptr failure;
        try {
            const mcp::McpGetPromptResult result = co_await service->getPromptFromServer(serverId, name, args);
            QStringList pieces;
            for (const mcp::McpPromptMessage& message : result.messages)
                pieces << contentText(message.content);
            text = pieces.join(QStringLiteral("\n\n"));
        } catch (...) {
            // Nobody awaits this task, so an exception that escaped would never reach the dialog,
            // and m_executing would stay true and block later runs.
            failure = std::current_exception();
        }
        if (failure) {
            const QString error = mcp::errorText(failure);
            serviceLocator().get<LoggerService>().error(QStringLiteral("Failed to execute prompt: ") + name, error);
            if (self) {
                const PropertyChanges changes(*self, "promptChanged()");
                self->m_error = error;
                self->m_executing = false;
                changes.emitChanged(*self);
            }
            co_return;
        }
        if (self) {
            const PropertyChanges changes(*self, "promptChanged()");
            self->m_result = text;
            self->m_executing = false;
            changes.emitChanged(*self);
        }
        serviceLocator().get<LoggerService>().info(QStringLiteral("Prompt executed successfully: ") + name);
    }(this, &m_provider->service(), m_serverId, m_name, sent);
}

bool PromptExecutionController::copyResult() const
{
    // Tests for presence, not for text: a prompt that returned an empty string still counts as a
    // result.
    if (!m_result)
        return false;
    toClipboard(*m_result);
    return true;
}

void ResourceContentController::open(const QString& serverId, const QString& uri, const QString& mimeType)
{
    const PropertyChanges changes(*this, "resourceChanged()");
    m_serverId = serverId;
    m_uri = uri;
    m_mimeType = mimeType;
    Q_EMIT resourceChanged();
    changes.emitChanged(*this);
    load();
}

void ResourceContentController::load()
{
    if (!m_provider)
        return;
    const PropertyChanges changes(*this, "resourceChanged()");
    m_loading = true;
    m_error.reset();
    m_content.reset();
    // Numbers the reads so that the latest one wins. If a retry starts round 2 while round 1 is
    // pending, the reply to round 1 finds m_round at 2 and leaves the fields alone.
    const int round = ++m_round;
    changes.emitChanged(*this);
    [](QPointer<ResourceContentController> self, MultiMcpService* service, QString serverId, QString uri,
       int round) -> QCoro::Task<> {
        QString content;
        std::exception_ptr failure;
        try {
            const mcp::McpReadResourceResult result = co_await service->readResourceFromServer(serverId, uri);
            QStringList texts;
            // Entries without text are skipped, so a resource made up of binary entries ends as an
            // empty string: hasContent() is true, yet view() gives Empty.
            for (const mcp::McpResourceContents& item : result.contents)
                if (item.text)
                    texts << *item.text;
            content = texts.join(QStringLiteral("\n\n"));
        } catch (...) {
            failure = std::current_exception();
        }
        // Checked after the await, since the controller may have been destroyed or a newer read
        // started in the meantime. Reading m_round needs the null test first.
        const bool current = self && self->m_round == round;
        if (failure) {
            const QString error = mcp::errorText(failure);
            serviceLocator().get<LoggerService>().error(QStringLiteral("Failed to load resource: ") + uri, error);
            if (current) {
                const PropertyChanges changes(*self, "resourceChanged()");
                self->m_error = error;
                self->m_loading = false;
                changes.emitChanged(*self);
            }
            co_return;
        }
        if (current) {
            const PropertyChanges changes(*self, "resourceChanged()");
            self->m_content = content;
            self->m_loading = false;
            changes.emitChanged(*self);
        }
        serviceLocator().get<LoggerService>().info(QStringLiteral("Resource loaded successfully: ") + uri);
    }(this, &m_provider->service(), m_serverId, m_uri, round);
}

// The order of the tests decides, and each is a substring match on the lowercased type:
// "Text/Markdown" gives Markdown, "application/json" gives Monospace, and a missing type counts as
// text/plain and gives Plain.
ResourceContentController::ContentView ResourceContentController::view() const
{
    if (!m_content || m_content->isEmpty())
        return Empty;
    const QString type = m_mimeType.isEmpty() ? QStringLiteral("text/plain") : m_mimeType.toLower();
    if (type.contains(QLatin1String("markdown")))
        return Markdown;
    if (type.contains(QLatin1String("json")) || type.contains(QLatin1String("code")))
        return Monospace;
    return Plain;
}

bool ResourceContentController::copyContent() const
{
    if (!m_content)
        return false;
    toClipboard(*m_content);
    return true;
}

}  // namespace zarn
