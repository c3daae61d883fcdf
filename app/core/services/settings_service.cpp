/*
 * Maps each setting to one key in StorageService and supplies the default when the store gives no
 * value. No value is cached here, so each getter asks the store again, while the setters are
 * coroutines that mostly pass through the two private helpers. Everything depends on the storage
 * pointer set by init, which has to be awaited before stored values show up.
 */
#include "settings_service.h"

#include "core/services/service_locator.h"
#include "storage_service.h"

#include <limits>

#ifndef ZARN_PRODUCTION_BACKEND_URL
#error "ZARN_PRODUCTION_BACKEND_URL is set by the build (app/CMakeLists.txt)"
#endif
#ifndef ZARN_MCP_HOST
#error "ZARN_MCP_HOST is set by the build (app/CMakeLists.txt)"
#endif

namespace zarn {

namespace {
QString key(const char* name) { return QString::fromLatin1(name); }
// A setting of the wrong type reads as its default (with a warning) rather than stopping the caller.
constexpr auto kLenient = StorageService::OnWrongType::useDefault;
}  // namespace

// QStringLiteral needs a literal at compile time, so the build must define both macros as quoted
// strings.
QString SettingsService::productionBackendUrl() { return QStringLiteral(ZARN_PRODUCTION_BACKEND_URL); }
QString SettingsService::defaultZarnMcpHost() { return QStringLiteral(ZARN_MCP_HOST); }

QCoro::Task<> SettingsService::init() { return init(serviceLocator().get<StorageService>()); }

QCoro::Task<> SettingsService::init(StorageService& storage)
{
    // The pointer is set only after the storage is ready. Getters called while this waits still
    // give defaults, and if the storage's init throws, the service stays unbound. The storage is
    // held by plain pointer and must outlive this service.
    if (!storage.isInitialized())
        co_await storage.init();
    m_storage = &storage;
}

std::optional<QString> SettingsService::customSystemPrompt() const
{
    // The stored prompt is returned even when useCustomSystemPrompt() is false, so callers have to
    // check both.
    return m_storage ? m_storage->getString(key(kSystemPrompt), kLenient) : std::nullopt;
}

bool SettingsService::useCustomSystemPrompt() const
{
    return m_storage ? m_storage->getBool(key(kUseCustomSystemPrompt), kLenient).value_or(false) : false;
}

bool SettingsService::debugMode() const { return m_storage ? m_storage->getBool(key(kDebugMode), kLenient).value_or(false) : false; }

QString SettingsService::zarnBackendUrl() const
{
    const std::optional<QString> stored = m_storage ? m_storage->getString(key(kZarnBackendUrl), kLenient) : std::nullopt;
    // A stored empty string counts as a value and is returned as it is; the default applies only
    // when the optional is empty.
    return stored.value_or(productionBackendUrl());
}

QString SettingsService::language() const
{
    return m_storage ? m_storage->getString(key(kAppLanguage), kLenient).value_or(QStringLiteral("en")) : QStringLiteral("en");
}

int SettingsService::autoUpdateIntervalSeconds() const
{
    // A stored 5000000000 comes back as 2147483647, while 0 and negative values within int range
    // pass through unchanged, so callers can't assume a positive interval.
    const std::optional<qint64> stored = m_storage ? m_storage->getInt(key(kAutoUpdateIntervalSeconds), kLenient) : std::nullopt;
    if (!stored)
        return 3600;
    // An interval beyond int range is clamped rather than wrapped into a negative value.
    return static_cast<int>(std::clamp<qint64>(*stored, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool SettingsService::autoUpdateOnStartup() const
{
    // Unlike the other switches, this one is on when nothing is stored.
    return m_storage ? m_storage->getBool(key(kAutoUpdateOnStartup), kLenient).value_or(true) : true;
}

bool SettingsService::showErrorDetails() const
{
    // The optional is kept so that a stored false differs from no value. With debug mode on, a
    // stored false gives false, but an absent key gives true.
    const std::optional<bool> stored = m_storage ? m_storage->getBool(key(kShowErrorDetails), kLenient) : std::nullopt;
    return stored ? *stored : debugMode();
}

QCoro::Task<> SettingsService::setBool(const char* name, bool value)
{
    if (m_storage)
        co_await m_storage->setBool(key(name), value);
}

// The coroutine copies the name pointer, not its characters, so the name must stay valid until the
// write ends; the callers pass static constants. The value is taken by value for the same reason.
QCoro::Task<> SettingsService::setString(const char* name, QString value)
{
    if (m_storage)
        co_await m_storage->setString(key(name), value);
}

QCoro::Task<> SettingsService::setSystemPrompt(QString prompt) { return setString(kSystemPrompt, std::move(prompt)); }
QCoro::Task<> SettingsService::setUseCustomPrompt(bool value) { return setBool(kUseCustomSystemPrompt, value); }
QCoro::Task<> SettingsService::setDebugMode(bool value) { return setBool(kDebugMode, value); }
QCoro::Task<> SettingsService::setZarnBackendUrl(QString url) { return setString(kZarnBackendUrl, std::move(url)); }
QCoro::Task<> SettingsService::setZarnMcpHost(QString host) { return setString(kZarnMcpHost, std::move(host)); }

QString SettingsService::zarnMcpHost() const
{
    const std::optional<QString> stored = m_storage ? m_storage->getString(key(kZarnMcpHost), kLenient) : std::nullopt;
    return stored.value_or(defaultZarnMcpHost());
}
QCoro::Task<> SettingsService::setLanguage(QString code) { return setString(kAppLanguage, std::move(code)); }
QCoro::Task<> SettingsService::setAutoUpdateOnStartup(bool value) { return setBool(kAutoUpdateOnStartup, value); }
QCoro::Task<> SettingsService::setShowErrorDetails(bool value) { return setBool(kShowErrorDetails, value); }

QCoro::Task<> SettingsService::setAutoUpdateIntervalSeconds(int seconds)
{
    if (m_storage)
        co_await m_storage->setInt(key(kAutoUpdateIntervalSeconds), seconds);
}

QCoro::Task<> SettingsService::resetSystemPrompt()
{
    if (!m_storage)
        co_return;
    // These are two separate writes. If the removal throws, the switch keeps its old value; if the
    // second write fails, the switch may still be true with no prompt stored.
    co_await m_storage->remove(key(kSystemPrompt));
    co_await m_storage->setBool(key(kUseCustomSystemPrompt), false);
}

}  // namespace zarn
