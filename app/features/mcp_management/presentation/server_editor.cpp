/*
 * Keeps a draft of one server apart from the configured ones until save() hands it to the
 * provider. startAdd() blanks the draft and startEdit() fills it from a configured server. Later
 * changes made through the form's methods end in signalChanges(), which refreshes the chip models
 * and emits what differs from the last snapshot. Whether m_editedId is set decides at the end
 * between an update and an addition. injectKey() finishes asynchronously, so it compares a round
 * number to learn whether the draft it began with is still the current one.
 */
#include "server_editor.h"

#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "multi_mcp_notifier.h"

#include <QPointer>
#include <QUrl>

namespace zarn {

ServerEditor::ServerEditor(QObject* parent) : QObject(parent)
{
    // signalChanges() dereferences m_shown unchecked, so the first snapshot must exist before any
    // change. It is taken in the body, when the fields and chip models are initialised.
    m_shown.emplace(*this);
}

void ServerEditor::signalChanges()
{
    m_headerChips->setChips(chips(m_form.headers));
    m_envChips->setChips(chips(m_form.env));
    // The new snapshot replaces the old one before anything is emitted, so a slot that changes the
    // form from within a signal starts from up-to-date values.
    const PropertyChanges shown = std::exchange(*m_shown, PropertyChanges(*this));
    shown.emitChanged(*this);
}

void ServerEditor::setProvider(MultiMcpNotifier* provider)
{
    if (m_provider == provider)
        return;
    m_provider = provider;
    Q_EMIT providerChanged();
}

void ServerEditor::setUrl(const QString& url)
{
    if (m_url == url)
        return;
    m_url = url;
    signalChanges();
}

void ServerEditor::setTransport(const QString& transport)
{
    if (m_transport == transport)
        return;
    m_transport = transport;
    signalChanges();
}

bool ServerEditor::keyInjectionOffered() const
{
    // The backend key goes to the ZARN MCP host only.
    return remote() && isZarnMcpHost(serviceLocator().get<SettingsService>(), m_url);
}

// The result points into the provider's server list, so use it at once and do not keep it across a
// change of that list. Null means add mode, no provider, or an id that is no longer configured.
const McpServerConfig* ServerEditor::edited() const
{
    if (!m_provider || !m_editedId)
        return nullptr;
    for (const McpServerConfig& server : m_provider->state().servers)
        if (server.id() == *m_editedId)
            return &server;
    return nullptr;
}

void ServerEditor::startAdd()
{
    m_editedId.reset();
    m_name.clear();
    m_id.clear();
    m_url.clear();
    m_command.clear();
    m_transport = QStringLiteral("sse");
    m_compression = false;
    m_form = {};
    m_zarnKey.reset();
    m_errors.clear();
    // Makes an injection that still waits for the store stale: one begun in round 3 finds 4 here
    // and drops its key instead of putting it in the new draft.
    ++m_injection;
    signalChanges();
}

bool ServerEditor::startEdit(const QString& id)
{
    // Nothing of the previous draft survives, and an unknown id leaves a blank add form. The id is
    // set before the lookup because edited() searches by it, and is taken back when nothing is
    // found.
    startAdd();
    m_editedId = id;
    const McpServerConfig* server = edited();
    if (!server) {
        m_editedId.reset();
        return false;
    }
    m_name = server->name();
    m_id = server->id();
    m_url = server->url().value_or(QString());
    m_command = server->command().value_or(QString());
    m_transport = server->type();
    m_form.args = server->args().value_or(QStringList());
    m_form.headers = server->headers();
    m_form.env = server->env();
    // A missing or non-boolean value counts as off; the type test has to come before get<bool>(),
    // which throws on other types.
    const auto compression = server->raw().find("enableCompression");
    m_compression = compression != server->raw().end() && compression->is_boolean() && compression->get<bool>();
    signalChanges();
    return true;
}

void ServerEditor::put(OrderedTextMap& map, const QString& key, const QString& value)
{
    // Replacing in place keeps keys unique and their order stable: A=3 put into [A=1, B=2] gives
    // [A=3, B=2], while a new key goes to the end.
    for (auto& entry : map) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    map.emplace_back(key, value);
}

KeyValueChipModel::Chips ServerEditor::chips(const OrderedTextMap& map)
{
    KeyValueChipModel::Chips out;
    for (const auto& [key, value] : map)
        out.emplace_back(key, chipText(key, value));
    return out;
}

void ServerEditor::addHeader(const QString& key, const QString& value)
{
    if (key.isEmpty())
        return;
    put(m_form.headers, key, value);
    signalChanges();
}

void ServerEditor::removeHeader(const QString& key)
{
    std::erase_if(m_form.headers, [&](const auto& e) { return e.first == key; });
    signalChanges();
}

void ServerEditor::addEnv(const QString& key, const QString& value)
{
    if (key.isEmpty())
        return;
    put(m_form.env, key, value);
    signalChanges();
}

void ServerEditor::removeEnv(const QString& key)
{
    std::erase_if(m_form.env, [&](const auto& e) { return e.first == key; });
    signalChanges();
}

void ServerEditor::addArgument(const QString& argument)
{
    if (argument.isEmpty())
        return;
    m_form.args << argument;
    signalChanges();
}

void ServerEditor::injectKey()
{
    if (!m_provider)
        return;
    // The lambda takes parameters instead of captures: the coroutine frame keeps its parameters,
    // while captures would die with this temporary lambda at the first suspension.
    [](QPointer<ServerEditor> self, SecureStorageService* store, int round) -> QCoro::Task<> {
        std::optional<QString> key;
        try {
            key = co_await store->getZarnApiKey();
        } catch (...) {
            co_return;  // logged by the store; nothing changes
        }
        // The editor may be gone after the wait, so the pointer is tested before the round is read
        // through it.
        if (!self || self->m_injection != round)
            co_return;
        if (!key || key->isEmpty()) {
            Q_EMIT self->notice(QStringLiteral("No ZARN API key configured"), true);
            co_return;
        }
        self->m_zarnKey = *key;
        put(self->m_form.headers, QStringLiteral("X-API-KEY"), zarnKeyReference());
        self->signalChanges();
        Q_EMIT self->notice(QStringLiteral("X-API-KEY header injected"), false);
    }(this, &m_provider->secureStorage(), m_injection);
}

McpServerConfig ServerEditor::build() const
{
    ServerForm form = m_form;
    form.id = m_id;
    form.name = m_name;
    form.transport = m_transport;
    form.url = m_url;
    form.command = m_command;
    form.compression = m_compression;
    return buildServerEntry(edited(), form);
}

bool ServerEditor::save()
{
    m_errors.clear();
    auto check = [&](const char* field, const QString& text) {
        if (const auto error = requiredError(text))
            m_errors.insert(QLatin1String(field), *error);
    };
    check("name", m_name);
    check("id", m_id);
    // Only the field the transport uses is required; a transport that is neither remote nor stdio
    // has neither one checked.
    if (remote())
        check("url", m_url);
    else if (m_transport == QLatin1String("stdio"))
        check("command", m_command);
    // Skipped when the id is already marked as missing, so that message is not overwritten.
    if (!m_errors.contains(QStringLiteral("id")) && !m_editedId && m_provider) {
        if (const auto duplicate = duplicateIdError(m_provider->state().servers, m_id))
            m_errors.insert(QStringLiteral("id"), *duplicate);
    }
    // Comes before the early return, so new errors show, and those of the last attempt vanish,
    // even when nothing is saved.
    signalChanges();
    if (!m_errors.isEmpty() || !m_provider)
        return false;
    const McpServerConfig entry = build();
    // The key is stored only while a header still references it.
    std::optional<QString> key;
    if (m_zarnKey && entry.referencedInputs().contains(QLatin1String(kZarnKeyInputId)))
        key = m_zarnKey;
    // The id given to startEdit() addresses the entry, since m_id may have been changed in the
    // form.
    if (m_editedId)
        m_provider->updateServer(*m_editedId, entry, key);
    else
        m_provider->addServer(entry, key);
    return true;
}

}  // namespace zarn
