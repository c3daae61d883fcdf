/*
 * Keeps the editor's text in step with the state holder and runs load, clear and import as
 * coroutines around it. Text comes in from the editor through setText and goes back out through
 * replaceText, while followProvider compares the holder's text with the last one seen to tell a
 * new configuration from other state changes. The operations hold guarded pointers and test them
 * after each wait, because the page or the holder may be destroyed meanwhile. An import stores the
 * key first, then shows the document and loads it.
 */
#include "configuration_card_controller.h"

#include "core/mcp/mcp_types.h"
#include "core/services/bundled_mcp_service.h"
#include "core/services/service_locator.h"
#include "core/utils/fire_and_forget.h"
#include "features/mcp_management/domain/bundled_import_builder.h"
#include "features/mcp_management/domain/configuration_templates.h"
#include "features/mcp_management/domain/server_entry_builder.h"
#include "mcp_texts.h"
#include "multi_mcp_notifier.h"

namespace zarn {

namespace {
constexpr int kShortNoticeMs = 2000;
// Milliseconds, like the short one; error notices pass 0 instead.
constexpr int kImportNoticeMs = 3000;
constexpr const char* kNodeDownloadSite = "https://nodejs.org/";

// A document kept in its compact form (the registry's reload stores it so) is shown indented, as the
// editor's Prettify lays it out; any other text, typed or loaded by hand, is shown as it stands.
QString shownText(const QString& configuration)
{
    // A line break means the text already has a layout, so it is left alone without parsing.
    if (configuration.contains(QLatin1Char('\n')))
        return configuration;
    try {
        const std::string text = configuration.toStdString();
        const Json document = Json::parse(text);
        // Only text equal to its own compact dump is laid out again: {"servers":{}} becomes three
        // lines, while {"servers": {}} with its space stays as typed. The comparison also protects
        // text that a parse and dump would alter, such as a repeated key.
        if (!document.is_object() || document.empty() || document.dump() != text)
            return configuration;
        return QString::fromStdString(document.dump(2));
    } catch (const Json::exception&) {
        return configuration;
    }
}
}  // namespace

ConfigurationCardController::ConfigurationCardController(QObject* parent) : QObject(parent) {}

void ConfigurationCardController::setProvider(MultiMcpNotifier* provider)
{
    if (provider == m_provider)
        return;
    // Without this the old holder's changes would still reach followProvider, which reads from the
    // new one.
    if (m_providerConnection)
        disconnect(m_providerConnection);
    m_provider = provider;
    if (provider) {
        // Taken before connecting, so the first unrelated state change is not mistaken for a new
        // configuration.
        m_seenConfiguration = provider->configurationText();
        m_text = shownText(m_seenConfiguration);
        m_providerConnection = connect(provider, &MultiMcpNotifier::stateChanged, this, &ConfigurationCardController::followProvider);
    }
    Q_EMIT providerChanged();
    Q_EMIT textChanged();
    Q_EMIT countsChanged();
}

void ConfigurationCardController::setLocaleName(const QString& locale)
{
    if (locale == m_locale)
        return;
    m_locale = locale;
    Q_EMIT localeNameChanged();
}

QString ConfigurationCardController::countsLine() const
{
    if (!m_provider || !m_provider->hasConfiguration())
        return {};
    return QStringLiteral("Loaded servers: %1 · Inputs: %2")
        .arg(m_provider->state().servers.size())
        .arg(m_provider->state().inputs.size());
}

QString ConfigurationCardController::basicServerTemplate() const { return configuration_templates::basicServer(); }
QString ConfigurationCardController::httpServerTemplate() const { return configuration_templates::httpServer(); }
QString ConfigurationCardController::serverWithInputsTemplate() const { return configuration_templates::serverWithInputs(); }
QString ConfigurationCardController::multipleServersTemplate() const { return configuration_templates::multipleServers(); }

void ConfigurationCardController::followProvider()
{
    // Servers and inputs can change while the text stays the same, so the counts are announced
    // before the comparison below.
    Q_EMIT countsChanged();
    const QString configuration = m_provider->configurationText();
    if (configuration == m_seenConfiguration)
        return;
    // The holder's raw text is remembered, not the indented one; otherwise compact text would
    // differ at each state change and overwrite what the user types.
    m_seenConfiguration = configuration;
    replaceText(shownText(configuration));
}

void ConfigurationCardController::replaceText(const QString& text)
{
    if (text != m_text) {
        m_text = text;
        Q_EMIT textChanged();
    }
    // Sent even when m_text is already equal, so the editor is told to show the text in any case.
    Q_EMIT editorTextReplaced(text);
}

void ConfigurationCardController::setText(const QString& text)
{
    if (text == m_text)
        return;
    // No editorTextReplaced here: the text came from the editor, and sending it back would
    // overwrite the field being typed in.
    m_text = text;
    Q_EMIT textChanged();
}

QString ConfigurationCardController::check(const QString& text) const { return configurationProblem(text); }

void ConfigurationCardController::setImporting(bool importing)
{
    if (importing == m_importing)
        return;
    m_importing = importing;
    Q_EMIT importingChanged();
}

QString ConfigurationCardController::t(const char* key) const { return McpTexts::text(QLatin1String(key), m_locale); }

ConfigurationCardController::BundledSource ConfigurationCardController::BundledSource::from(BundledMcpService& service)
{
    BundledSource source;
    // The functions keep a reference to the service, so it must outlive the source and the calls
    // made through it.
    source.isNodeAvailable = [&service] { return service.isNodeAvailable(); };
    source.defaultConfigs = [&service] { return service.getAllDefaultConfigs(); };
    return source;
}

ConfigurationCardController::BundledSource ConfigurationCardController::bundledSource() const
{
    return m_bundled ? *m_bundled : BundledSource::from(serviceLocator().get<BundledMcpService>());
}

void ConfigurationCardController::load() { fireAndForget(runLoad()); }
void ConfigurationCardController::clear(bool deleteInputs) { fireAndForget(runClear(deleteInputs)); }
void ConfigurationCardController::importBundled() { fireAndForget(runImport()); }

QCoro::Task<> ConfigurationCardController::runLoad()
{
    // A QPointer turns null when its object is destroyed, which a plain this could not tell after
    // the co_await.
    const QPointer<ConfigurationCardController> self(this);
    const QPointer<MultiMcpNotifier> provider(m_provider);
    // A local copy, so the text that was checked is the one loaded even if the user types during
    // the wait.
    const QString text = m_text.trimmed();
    if (text.isEmpty()) {
        Q_EMIT notice(t("pasteFirst"), false, false, kShortNoticeMs);
        co_return;
    }
    if (!provider)
        co_return;
    try {
        // Parsed here only to sort failures before the holder is involved: a faulty document opens
        // the dialog, anything else becomes a notice.
        McpConfiguration::fromJsonString(text);
    } catch (const McpConfigurationException& e) {
        Q_EMIT configurationError(QStringLiteral("Configuration error: ") + e.message());
        co_return;
    } catch (...) {
        Q_EMIT notice(t("loadConfigurationError") + mcp::errorText(std::current_exception()), true, false, 0);
        co_return;
    }
    const bool loaded = co_await provider->loadConfiguration(text);
    // The page may have gone while the holder worked: then nothing more shows.
    if (!self || !provider)
        co_return;
    // A failed load shows in the page's error banner, not as a success.
    if (!loaded)
        co_return;
    // Shows the holder's text after the load rather than the text that was sent.
    replaceText(provider->configurationText());
    Q_EMIT notice(t("configurationLoaded"), false, true, kShortNoticeMs);
}

QCoro::Task<> ConfigurationCardController::runClear(bool deleteInputs)
{
    const QPointer<ConfigurationCardController> self(this);
    const QPointer<MultiMcpNotifier> provider(m_provider);
    if (!provider)
        co_return;
    const bool cleared = co_await provider->clearConfiguration(deleteInputs);
    // The editor is emptied only after a successful clear; otherwise its text stays.
    if (!self || !cleared)
        co_return;
    replaceText(QString());
}

QCoro::Task<> ConfigurationCardController::runImport()
{
    // The flag is tested and set before the first co_await, so a second click on the same thread
    // cannot start a parallel import.
    if (m_importing)
        co_return;
    const QPointer<ConfigurationCardController> self(this);
    const QPointer<MultiMcpNotifier> provider(m_provider);
    if (!provider)
        co_return;
    // From here each exit that still has the controller must reset the flag, or later imports
    // would be refused.
    setImporting(true);
    std::exception_ptr failure;
    try {
        // The copy lives in the coroutine's frame, so its functions survive both waits even if the
        // source is replaced or the controller destroyed.
        const BundledSource bundled = bundledSource();
        const bool node = co_await bundled.isNodeAvailable();
        if (!self)
            co_return;
        if (!node) {
            setImporting(false);
            Q_EMIT nodeRequired(t("nodeTitle"), t("nodeText") + QStringLiteral("\n\n") + t("nodeDownload")
                                                    + QLatin1String(kNodeDownloadSite));
            co_return;
        }
        const std::vector<Json> configs = co_await bundled.defaultConfigs();
        if (!self)
            co_return;
        if (configs.empty()) {
            setImporting(false);
            Q_EMIT notice(t("noBundled"), false, false, kShortNoticeMs);
            co_return;
        }
        const BundledImport import = buildBundledImport(configs);
        // The holder can vanish during the waits above while the card remains, so this is tested
        // apart from self.
        if (!provider) {
            setImporting(false);
            co_return;
        }
        if (import.keyValue) {
            // Stored before the text that names it is loaded, so the server finds it at once.
            const QString inputId = QString::fromLatin1(kZarnKeyInputId);
            const bool stored = co_await provider->updateInputValue(inputId, *import.keyValue);
            if (!self)
                co_return;
            // A key that was not stored ends the import before the editor's text is touched.
            if (!stored || !provider) {
                setImporting(false);
                co_return;
            }
        }
        // Shown before the load, unlike in runLoad, so the document appears without waiting for
        // the result.
        replaceText(import.text);
        const bool loaded = co_await provider->loadConfiguration(import.text);
        if (!self)
            co_return;
        setImporting(false);
        if (loaded)
            Q_EMIT notice(McpTexts::bundledLoaded(import.entryCount, m_locale), false, true, kImportNoticeMs);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Tested first because setImporting, t and the signal all use the controller.
    if (!self)
        co_return;
    setImporting(false);
    Q_EMIT notice(t("bundledError") + mcp::errorText(failure), true, false, 0);
}

}  // namespace zarn
