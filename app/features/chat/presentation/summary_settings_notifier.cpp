/*
 * Loads the summary settings from the store, publishes them as an asynchronous value and writes
 * changes back. The dialect operations take a copy of the settings from future(), which waits for
 * a running load, edit it and hand it to updateSettings(), the one place that writes a whole set
 * of settings. State is published only after the writes, and as an error if one of them throws. A
 * generation counter shared by runLoad() and updateSettings() keeps an older load from overwriting
 * a newer change.
 */
#include "summary_settings_notifier.h"

#include "core/logging/logger_service.h"
#include "core/services/service_locator.h"
#include "core/services/storage_service.h"
#include "core/utils/fire_and_forget.h"

#include <QCoroSignal>
#include <QSet>
#include <QUuid>
#include <stdexcept>

namespace zarn {

using Notifier = SummarySettingsNotifier;

namespace {

// With summaries hidden the log reads "false", whatever autoGenerateEnabled holds.
QString combinedAuto(const SummarySettingsEntity& s)
{
    return s.showSummaries && s.autoGenerateEnabled ? QStringLiteral("true") : QStringLiteral("false");
}

// Keeps the first dialect of each id, in the given order: ids a, b, a become a, b with the content
// of the first a.
QList<SummaryDialect> dedupeDialects(const QList<SummaryDialect>& dialects)
{
    QSet<QString> seen;
    QList<SummaryDialect> out;
    for (const auto& dialect : dialects)
        if (!seen.contains(dialect.id())) {
            seen.insert(dialect.id());
            out << dialect;
        }
    return out;
}

// An absent value stays absent, while one of spaces only becomes a present but empty text.
std::optional<QString> trimmedOptional(const std::optional<QString>& value)
{
    return value ? std::optional<QString>(value->trimmed()) : std::nullopt;
}

// A setting of the wrong type reads as its default (with a warning); the others still load.
constexpr auto kLenient = StorageService::OnWrongType::useDefault;

}  // namespace

Notifier::SummarySettingsNotifier(QObject* parent)
    : SummarySettingsNotifier(serviceLocator().get<StorageService>(), serviceLocator().get<LoggerService>(), parent)
{
}

Notifier::SummarySettingsNotifier(StorageService& storage, LoggerService& logger, QObject* parent)
    : StateNotifier(AsyncValue<SummarySettingsEntity>::loading(), parent), m_storage(storage), m_logger(logger)
{
    // Not awaited: the holder starts out as loading, and runLoad() publishes the settings when the
    // load is done.
    fireAndForget(runLoad());
}

// Guarantees an id that resolves against the registry and the given custom dialects; an unknown
// one, such as that of a deleted dialect, becomes the default id.
QString Notifier::resolveSelectedId(const QString& id, const QList<SummaryDialect>& customDialects)
{
    const auto found = SummaryDialectRegistry::resolveById(id, customDialects);
    return found ? found->id() : QString::fromLatin1(SummaryDialectRegistry::kDefaultDialectId);
}

QCoro::Task<SummarySettingsEntity> Notifier::loadSummarySettings(StorageService& storage, LoggerService& logger)
{
    try {
        SummarySettingsEntity s;
        s.showSummaries = storage.getBool(QLatin1String(kShowSummaries), kLenient).value_or(true);
        s.autoGenerateEnabled = storage.getBool(QLatin1String(kAutoGenerate), kLenient).value_or(true);
        s.smartReadIntegration = storage.getBool(QLatin1String(kSmartRead), kLenient).value_or(true);
        const auto prompt = storage.getString(QLatin1String(kCustomPrompt), kLenient);
        // An empty stored prompt means the same as no prompt.
        s.customSummaryPrompt = prompt && !prompt->isEmpty() ? prompt : std::nullopt;
        // The number is clamped before the cast, so a stored value out of range cannot become an
        // enum value that does not exist: -1 gives 0, and 99 gives the last style. The length
        // below is treated alike, but starts from 1 when nothing is stored.
        s.style = static_cast<SummaryStyle>(std::clamp<qint64>(storage.getInt(QLatin1String(kStyle), kLenient).value_or(0), 0, SummaryStyleInfo::count - 1));
        s.length = static_cast<SummaryLength>(std::clamp<qint64>(storage.getInt(QLatin1String(kLength), kLenient).value_or(1), 0, SummaryLengthInfo::count - 1));
        s.showInChatHistory = storage.getBool(QLatin1String(kShowInChat), kLenient).value_or(true);
        s.allowManualGeneration = storage.getBool(QLatin1String(kAllowManual), kLenient).value_or(false);
        const QString storedId = storage.getString(QLatin1String(kSelectedDialectId), kLenient)
                                     .value_or(QString::fromLatin1(SummaryDialectRegistry::kDefaultDialectId));

        if (const auto text = storage.getString(QLatin1String(kCustomDialects), kLenient)) {
            // C++ does not allow co_await inside a catch block, so the handler only sets this flag
            // and the key is removed after it.
            bool unreadable = false;
            try {
                const Json decoded = Json::parse(text->toStdString());
                // JSON that is not an array gives no dialects, and elements that are not objects
                // are skipped; neither counts as unreadable. A parse error or a throwing fromJson
                // does, and then the dialects already read are dropped too.
                if (decoded.is_array())
                    for (const Json& element : decoded)
                        if (element.is_object())
                            s.customDialects << SummaryDialect::fromJson(element);
            } catch (const std::exception& error) {
                logger.warning(QStringLiteral("Failed to decode custom dialects, resetting. Error: ") + QString::fromUtf8(error.what()));
                s.customDialects.clear();
                unreadable = true;
            }
            if (unreadable) {
                const QString key = QLatin1String(kCustomDialects);
                co_await storage.remove(key);
            }
        }

        // Has to come after the custom dialects are read, as the stored id may name one of them.
        s.selectedDialectId = resolveSelectedId(storedId, s.customDialects);
        logger.info(QStringLiteral("Loaded summary settings: ") + SummaryStyleInfo::name(s.style) + QStringLiteral(", auto: ")
                    + combinedAuto(s));
        co_return s;
    } catch (const std::exception& error) {
        logger.error(QStringLiteral("Failed to load summary settings: ") + QString::fromUtf8(error.what()));
    }
    co_return SummarySettingsEntity{};
}

QCoro::Task<> Notifier::runLoad()
{
    // Each load takes a new number and publishes only if it is still the latest. If load 1 is
    // waiting when reload() starts load 2, the result of load 1 is dropped.
    const quint64 generation = ++m_loadGeneration;
    SummarySettingsEntity loaded = co_await loadSummarySettings(m_storage, m_logger);
    // A change stored meanwhile wins over an older load.
    if (generation == m_loadGeneration)
        setState(state().toData(std::move(loaded)));
}

QCoro::Task<> Notifier::reload()
{
    // Set before the load starts, so that callers of future() wait for the fresh settings instead
    // of taking the old ones.
    setState(state().toLoading());
    co_await runLoad();
}

QCoro::Task<SummarySettingsEntity> Notifier::future()
{
    // Looks at the state again after each signal, because a change may lead to another loading
    // state. The cast names the base class as the sender, to match the signal's class.
    while (state().isLoading())
        co_await qCoro(static_cast<StateNotifierBase*>(this), &StateNotifierBase::stateChanged);
    if (state().hasError())
        throw std::runtime_error(state().errorMessage().toStdString());
    // Returns a copy, so callers can edit it without touching the published state.
    co_return *state().value();
}

QCoro::Task<> Notifier::updateSettings(SummarySettingsEntity settings)
{
    // Outdates a load still under way: one that started as number 1 finds 2 here and does not
    // publish. Callers waiting in future() are still released, by the state set at the end of this
    // method.
    ++m_loadGeneration;
    try {
        // Duplicates go first, so the selected id is resolved against exactly the list that is
        // stored.
        settings.customDialects = dedupeDialects(settings.customDialects);
        settings.selectedDialectId = resolveSelectedId(settings.selectedDialectId, settings.customDialects);

        Json dialects = Json::array();
        for (const auto& dialect : settings.customDialects)
            dialects.push_back(dialect.toJson());

        // g++ 12 mishandles temporaries inside co_await: keys and values are locals.
        const QString dialectsText = QString::fromStdString(dialects.dump());
        const std::pair<const char*, bool> flags[] = {
            {kShowSummaries, settings.showSummaries},       {kAutoGenerate, settings.autoGenerateEnabled},
            {kSmartRead, settings.smartReadIntegration},    {kShowInChat, settings.showInChatHistory},
            {kAllowManual, settings.allowManualGeneration},
        };
        for (const auto& [name, value] : flags) {
            const QString key = QLatin1String(name);
            co_await m_storage.setBool(key, value);
        }
        const QString selectedKey = QLatin1String(kSelectedDialectId);
        co_await m_storage.setString(selectedKey, settings.selectedDialectId);
        const QString dialectsKey = QLatin1String(kCustomDialects);
        co_await m_storage.setString(dialectsKey, dialectsText);
        const QString promptKey = QLatin1String(kCustomPrompt);
        // Without a prompt the key is removed, and the next load then reads it as no prompt again.
        if (settings.customSummaryPrompt)
            co_await m_storage.setString(promptKey, *settings.customSummaryPrompt);
        else
            co_await m_storage.remove(promptKey);
        const QString styleKey = QLatin1String(kStyle);
        co_await m_storage.setInt(styleKey, static_cast<int>(settings.style));
        const QString lengthKey = QLatin1String(kLength);
        co_await m_storage.setInt(lengthKey, static_cast<int>(settings.length));

        m_logger.info(QStringLiteral("Updated summary settings: ") + SummaryStyleInfo::name(settings.style)
                      + QStringLiteral(", auto: ") + combinedAuto(settings) + QStringLiteral(", dialect: ")
                      + settings.selectedDialectId);
        // Comes last because it moves from settings, which the log line above still reads.
        setState(state().toData(std::move(settings)));
    } catch (const std::exception& error) {
        const QString message = QString::fromUtf8(error.what());
        m_logger.error(QStringLiteral("Failed to save summary settings: ") + message);
        // The exception stops here, so awaiting callers see a failed save only in the state. While
        // the error stands future() throws, which stops the dialect operations; reload(),
        // updateSettings() and resetToDefaults() do not depend on it.
        setState(state().toError(message));
    }
}

QCoro::Task<> Notifier::addCustomDialect(QString name, QString promptTemplate, std::optional<QString> description,
                                         std::optional<QString> scriptHint, std::optional<QString> culturalContext)
{
    SummarySettingsEntity current = co_await future();
    // Trimmed before the check, so a name or prompt of spaces only is refused. The exception
    // leaves the state and the store unchanged.
    name = name.trimmed();
    promptTemplate = promptTemplate.trimmed();
    if (name.isEmpty() || promptTemplate.isEmpty())
        throw std::invalid_argument("Dialect name and prompt cannot be empty");
    current.customDialects << SummaryDialect(QUuid::createUuid().toString(QUuid::WithoutBraces), name, promptTemplate, false,
                                             trimmedOptional(description), trimmedOptional(scriptHint),
                                             trimmedOptional(culturalContext));
    co_await updateSettings(std::move(current));
}

QCoro::Task<> Notifier::updateCustomDialect(SummaryDialect dialect)
{
    SummarySettingsEntity current = co_await future();
    for (auto& existing : current.customDialects) {
        if (existing.id() != dialect.id())
            continue;
        existing = SummaryDialect(dialect.id(), dialect.name(), dialect.promptTemplate(), false, dialect.description(),
                                  dialect.scriptHint(), dialect.culturalContext());
        // Moving current away ends the use of existing and of the list being looped over, so the
        // method must return right after this call.
        co_await updateSettings(std::move(current));
        co_return;
    }
    m_logger.warning(QStringLiteral("Attempted to update unknown custom dialect: ") + dialect.id());
}

QCoro::Task<> Notifier::deleteCustomDialect(QString id)
{
    SummarySettingsEntity current = co_await future();
    // An id that no dialect has leaves the list as it was, and the settings are simply stored
    // again.
    QList<SummaryDialect> kept;
    for (const auto& dialect : std::as_const(current.customDialects))
        if (dialect.id() != id)
            kept << dialect;
    current.customDialects = kept;
    // Deleting the selected dialect puts the default in its place.
    if (current.selectedDialectId == id)
        current.selectedDialectId = QString::fromLatin1(SummaryDialectRegistry::kDefaultDialectId);
    co_await updateSettings(std::move(current));
}

QCoro::Task<> Notifier::selectDialect(QString id)
{
    SummarySettingsEntity current = co_await future();
    // Unlike updateSettings(), which falls back to the default, an unknown id is only logged here
    // and the current selection stays.
    const auto found = SummaryDialectRegistry::resolveById(id, current.customDialects);
    if (!found) {
        m_logger.warning(QStringLiteral("Attempted to select unknown dialect: ") + id);
        co_return;
    }
    current.selectedDialectId = found->id();
    co_await updateSettings(std::move(current));
}

QCoro::Task<> Notifier::resetToDefaults()
{
    // Does not go through future(), so a reset neither waits for a running load nor fails on an
    // error state.
    SummarySettingsEntity defaults;
    co_await updateSettings(std::move(defaults));
    m_logger.info(QStringLiteral("Reset summary settings to defaults"));
}

}  // namespace zarn
