/*
 * Loads the system prompt in effect and stores changes to it, publishing the outcome as one
 * AsyncValue. An operation writes through SettingsService and then repeats the load, so the state
 * is rebuilt from the stored settings and not patched by hand. State changes after construction
 * pass through setState, which signals the affected properties. The QML calls start these
 * coroutines without waiting; save, toggle and reset report their result through finished.
 */
#include "system_prompt_notifier.h"

#include "core/logging/logger_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/state/property_changes.h"
#include "core/utils/fire_and_forget.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <stdexcept>

namespace zarn {

namespace {

// One path shared by all notifiers, returned by reference so the setter can assign to it; an empty
// path selects the built-in asset.
QString& assetOverride()
{
    static QString path;
    return path;
}

}  // namespace

// Empty pieces are kept: " one two " splits into "", "one", "two" and "", which counts 4.
int SystemPromptEntity::wordCount() const
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    return static_cast<int>(content.split(whitespace).size());
}

SystemPromptNotifier::SystemPromptNotifier(QObject* parent)
    : SystemPromptNotifier(serviceLocator().get<SettingsService>(), serviceLocator().get<LoggerService>(), parent)
{
}

SystemPromptNotifier::SystemPromptNotifier(SettingsService& settings, LoggerService& logger, QObject* parent)
    : QObject(parent), m_settings(settings), m_logger(logger)
{
    // loadSystemPrompt awaits nothing itself and QCoro tasks start at once, so this load can
    // finish inside the constructor; whoever connects later has to read the state first.
    fireAndForget(runLoad());
}

void SystemPromptNotifier::setDefaultAssetOverride(const QString& path) { assetOverride() = path; }

// An equal state is dropped without a signal. The snapshot has to be taken before the assignment,
// or there would be no old values to compare with.
void SystemPromptNotifier::setState(AsyncValue<SystemPromptEntity> next)
{
    if (next == m_state)
        return;
    const PropertyChanges changes(*this, "stateChanged()");
    m_state = std::move(next);
    changes.emitChanged(*this);
    Q_EMIT stateChanged();
}

// The default asset is read even when a custom prompt will be used, so an unreadable asset fails
// the load in both cases.
QCoro::Task<SystemPromptEntity> SystemPromptNotifier::loadSystemPrompt()
{
    QFile asset(assetOverride().isEmpty() ? QString::fromLatin1(kDefaultAsset) : assetOverride());
    if (!asset.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Unable to load asset: %1").arg(asset.fileName()).toStdString());
    const QString defaultText = QString::fromUtf8(asset.readAll());
    const bool active = m_settings.useCustomSystemPrompt();
    const std::optional<QString> custom = m_settings.customSystemPrompt();
    SystemPromptEntity entity;
    entity.isActive = active;
    // Both the switch and a stored text are needed. With the switch on and nothing stored,
    // isActive is true, isCustom is false and the content is the default.
    if (active && custom) {
        entity.content = *custom;
        entity.isCustom = true;
        entity.lastModified = QDateTime::currentDateTime();
    } else {
        entity.content = defaultText;
    }
    m_logger.info(QStringLiteral("System prompt loaded: %1, Active: %2, Length: %3 chars")
                      .arg(entity.isCustom ? QStringLiteral("Custom") : QStringLiteral("Default"),
                           active ? QStringLiteral("true") : QStringLiteral("false"))
                      .arg(entity.content.size()));
    co_return entity;
}

// Turns a standard exception from the load into the error state. The message is copied out of the
// handler so that the notifier's existence is tested before it logs or sets the state.
QCoro::Task<> SystemPromptNotifier::runLoad()
{
    setState(m_state.toLoading());
    QPointer<SystemPromptNotifier> self(this);
    QString failure;
    try {
        SystemPromptEntity loaded = co_await loadSystemPrompt();
        if (self)
            setState(m_state.toData(std::move(loaded)));
        co_return;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    m_logger.error(QStringLiteral("Failed to load system prompt"), failure);
    setState(m_state.toError(failure));
}

QCoro::Task<> SystemPromptNotifier::reload() { co_await runLoad(); }

QCoro::Task<bool> SystemPromptNotifier::updatePrompt(QString text)
{
    QPointer<SystemPromptNotifier> self(this);
    QString failure;
    try {
        if (text.trimmed().isEmpty())
            throw std::invalid_argument("System prompt cannot be empty");
        // The text is stored before the switch is turned on, so a failure to store it does not
        // enable custom mode.
        co_await m_settings.setSystemPrompt(text);
        co_await m_settings.setUseCustomPrompt(true);
        m_logger.info(QStringLiteral("Custom system prompt updated: %1 characters").arg(text.size()));
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // With the notifier gone there is no state left to update, so the answer tells only whether
    // the writes succeeded.
    if (!self)
        co_return failure.isEmpty();
    if (!failure.isEmpty()) {
        m_logger.error(QStringLiteral("Failed to update system prompt"), failure);
        setState(m_state.toError(failure));
        co_return false;
    }
    // A failed reload makes the result false although the prompt has already been stored.
    co_await runLoad();
    co_return self && !m_state.hasError();
}

// Writes just the switch, not the prompt text; the reload then picks the custom or the default
// content to match.
QCoro::Task<bool> SystemPromptNotifier::toggleCustomPrompt(bool value)
{
    QPointer<SystemPromptNotifier> self(this);
    QString failure;
    try {
        co_await m_settings.setUseCustomPrompt(value);
        m_logger.info(QStringLiteral("System prompt mode changed: ") + (value ? QStringLiteral("Custom") : QStringLiteral("Default")));
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return failure.isEmpty();
    if (!failure.isEmpty()) {
        m_logger.error(QStringLiteral("Failed to toggle system prompt mode"), failure);
        setState(m_state.toError(failure));
        co_return false;
    }
    co_await runLoad();
    co_return self && !m_state.hasError();
}

// What gets cleared is up to the settings service; the reload shows whatever is stored afterwards.
QCoro::Task<bool> SystemPromptNotifier::resetToDefault()
{
    QPointer<SystemPromptNotifier> self(this);
    QString failure;
    try {
        co_await m_settings.resetSystemPrompt();
        m_logger.info(QStringLiteral("System prompt reset to default"));
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return failure.isEmpty();
    if (!failure.isEmpty()) {
        m_logger.error(QStringLiteral("Failed to reset system prompt"), failure);
        setState(m_state.toError(failure));
        co_return false;
    }
    co_await runLoad();
    co_return self && !m_state.hasError();
}

// A blank text is refused at once and leaves the state alone, whereas passing it to updatePrompt
// would put the notifier into the error state.
void SystemPromptNotifier::save(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        Q_EMIT refused();
        return;
    }
    QPointer<SystemPromptNotifier> self(this);
    // The lambda takes parameters and captures nothing: a coroutine copies its parameters into its
    // frame, while captures would sit in a temporary closure destroyed at the end of this
    // statement.
    fireAndForget([](QPointer<SystemPromptNotifier> self, QString prompt) -> QCoro::Task<> {
        const bool ok = co_await self->updatePrompt(prompt);
        if (self)
            Q_EMIT self->finished(QStringLiteral("save"), ok);
    }(self, trimmed));
}

void SystemPromptNotifier::toggle(bool value)
{
    QPointer<SystemPromptNotifier> self(this);
    // Values are passed as parameters for the same lifetime reason as in save.
    fireAndForget([](QPointer<SystemPromptNotifier> self, bool value) -> QCoro::Task<> {
        const bool ok = co_await self->toggleCustomPrompt(value);
        if (self)
            Q_EMIT self->finished(QStringLiteral("toggle"), ok);
    }(self, value));
}

void SystemPromptNotifier::reset()
{
    QPointer<SystemPromptNotifier> self(this);
    fireAndForget([](QPointer<SystemPromptNotifier> self) -> QCoro::Task<> {
        const bool ok = co_await self->resetToDefault();
        if (self)
            Q_EMIT self->finished(QStringLiteral("reset"), ok);
    }(self));
}

// Emits no finished; the outcome shows only in the state.
void SystemPromptNotifier::retry() { fireAndForget(runLoad()); }

}  // namespace zarn
