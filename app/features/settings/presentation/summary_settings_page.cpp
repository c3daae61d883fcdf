/*
 * Connects the settings page to the summary settings notifier: reads go straight to the holder's
 * current state, while edits wait in a queue and run one at a time. An edit wraps its work in a
 * Change, enqueue starts drain when none is running, and drain awaits the changes in order. When
 * the holder signals a new state, the custom dialect rows are refreshed and the properties are
 * compared with the last snapshot. Queued work holds QPointers, because the page or the holder may
 * be destroyed while a change is suspended.
 */
#include "summary_settings_page.h"

#include "core/qml/qml_instance.h"
#include "core/state/property_changes.h"
#include "core/utils/fire_and_forget.h"
#include "features/chat/presentation/summary_settings_notifier.h"

#include <QCoroTimer>
#include <chrono>

namespace zarn {

namespace {

// Row i describes enum value i, so the index handed back to setStyle can be cast to SummaryStyle
// without a lookup table.
SummaryOptionModel::Options styleOptions()
{
    SummaryOptionModel::Options options;
    for (int i = 0; i < SummaryStyleInfo::count; ++i)
        options.append({SummaryStyleInfo::label(static_cast<SummaryStyle>(i)),
                        SummaryStyleInfo::description(static_cast<SummaryStyle>(i))});
    return options;
}

// Same order rule as styleOptions: the row is the numeric value of SummaryLength, which setLength
// relies on.
SummaryOptionModel::Options lengthOptions()
{
    SummaryOptionModel::Options options;
    for (int i = 0; i < SummaryLengthInfo::count; ++i)
        options.append({SummaryLengthInfo::label(static_cast<SummaryLength>(i)),
                        SummaryLengthInfo::description(static_cast<SummaryLength>(i))});
    return options;
}

// Text of nothing but white space becomes nullopt and other text is kept trimmed: "  formal "
// gives "formal", "   " gives nullopt.
std::optional<QString> optionalText(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

}  // namespace

SummarySettingsPage::SummarySettingsPage(QObject* parent)
    : SummarySettingsPage(QmlInstance<SummarySettingsNotifier>::handedOut(), parent)
{
}

// A null holder is replaced by a notifier parented to this page, which is destroyed with it; a
// holder passed in keeps its own owner and is only watched through the QPointer.
SummarySettingsPage::SummarySettingsPage(SummarySettingsNotifier* holder, QObject* parent)
    : QObject(parent), m_holder(holder ? holder : new SummarySettingsNotifier(this)),
      m_builtInDialects(new SummaryDialectModel(this)), m_customDialects(new SummaryDialectModel(this)),
      m_styles(new SummaryOptionModel(styleOptions(), this)),
      m_lengths(new SummaryOptionModel(lengthOptions(), this))
{
    // Filled once here; only the custom list is refreshed when the state changes.
    m_builtInDialects->setDialects(SummaryDialectRegistry::builtInDialects());
    m_customDialects->setDialects(value().customDialects);
    // The holder tells after its value changed: the page compares with what it last showed.
    m_shown.emplace(*this, "stateChanged()");
    connect(m_holder, &StateNotifierBase::stateChanged, this, [this] {
        m_customDialects->setDialects(value().customDialects);
        // The new snapshot replaces the old one before any signal goes out, so a handler that
        // causes another state change is compared with current values and not with outdated ones.
        const PropertyChanges shown = std::exchange(*m_shown, PropertyChanges(*this, "stateChanged()"));
        shown.emitChanged(*this);
        Q_EMIT stateChanged();
    });
}

SummarySettingsPage::~SummarySettingsPage() = default;

SummarySettingsNotifier* SummarySettingsPage::holder() const { return m_holder; }

// Without a holder or a loaded value this returns a default entity, so the property getters show
// defaults until hasValue is true. The result is a copy; changing it does not touch the holder.
SummarySettingsEntity SummarySettingsPage::value() const
{
    return m_holder && m_holder->state().hasValue() ? *m_holder->state().value() : SummarySettingsEntity{};
}

// A missing holder counts as loading, not as an error.
bool SummarySettingsPage::loading() const { return !m_holder || m_holder->state().isLoading(); }
bool SummarySettingsPage::hasError() const { return m_holder && m_holder->state().hasError(); }
QString SummarySettingsPage::errorText() const { return m_holder ? m_holder->state().errorMessage() : QString(); }
bool SummarySettingsPage::hasValue() const { return m_holder && m_holder->state().hasValue(); }

// drain sets m_running before its first await, so a change queued while another is suspended joins
// the running loop instead of starting a second one that would overlap it.
void SummarySettingsPage::enqueue(Change change)
{
    m_changes.push_back(std::move(change));
    if (!m_running)
        fireAndForget(drain());
}

// The page may be destroyed during an await, so self is tested before the queue is read again and
// before m_running is cleared.
QCoro::Task<> SummarySettingsPage::drain()
{
    m_running = true;
    QPointer<SummarySettingsPage> self(this);
    while (self && !m_changes.empty()) {
        // The change moves into this coroutine's frame and leaves the queue before it is awaited.
        // A lambda coroutine reads its captures from the closure object, so the closure must
        // outlive the await even if the page and its deque are gone.
        Change change = std::move(m_changes.front());
        m_changes.pop_front();
        try {
            co_await change();
        } catch (...) {
            // Each change reports its own outcome; one failing must not stop the ones after it.
        }
    }
    if (self)
        m_running = false;
}

// Polls every 5 ms and also ends when the page is destroyed. Both conditions are needed: the queue
// is already empty while the last change is still running.
QCoro::Task<> SummarySettingsPage::settled()
{
    QPointer<SummarySettingsPage> self(this);
    while (self && (m_running || !m_changes.empty()))
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
}

// The edit function runs on the value read when its turn comes, not when it was queued. The holder
// is tested again after the await because it can disappear meanwhile. An exception ends just this
// change, since drain swallows it.
void SummarySettingsPage::changeSettings(std::function<void(SummarySettingsEntity&)> change, bool always)
{
    QPointer<SummarySettingsNotifier> holder = m_holder;
    enqueue([holder, change = std::move(change), always]() -> QCoro::Task<> {
        if (!holder)
            co_return;
        SummarySettingsEntity current = co_await holder->future();
        if (!holder || (!current.showSummaries && !always))
            co_return;
        change(current);
        co_await holder->updateSettings(std::move(current));
    });
}

// An unknown field name is ignored. showSummaries passes true for `always`, as otherwise the
// master switch could not be turned on again once it was off.
void SummarySettingsPage::setSwitch(const QString& field, bool value)
{
    if (field == QLatin1String("showSummaries"))
        changeSettings([value](SummarySettingsEntity& s) { s.showSummaries = value; }, true);
    else if (field == QLatin1String("autoGenerateEnabled"))
        changeSettings([value](SummarySettingsEntity& s) { s.autoGenerateEnabled = value; });
    else if (field == QLatin1String("smartReadIntegration"))
        changeSettings([value](SummarySettingsEntity& s) { s.smartReadIntegration = value; });
    else if (field == QLatin1String("showInChatHistory"))
        changeSettings([value](SummarySettingsEntity& s) { s.showInChatHistory = value; });
    else if (field == QLatin1String("allowManualGeneration"))
        changeSettings([value](SummarySettingsEntity& s) { s.allowManualGeneration = value; });
}

// The range is tested before the cast, so -1 or an index equal to count queues nothing.
void SummarySettingsPage::setStyle(int index)
{
    if (index >= 0 && index < SummaryStyleInfo::count)
        changeSettings([index](SummarySettingsEntity& s) { s.style = static_cast<SummaryStyle>(index); });
}

void SummarySettingsPage::setLength(int index)
{
    if (index >= 0 && index < SummaryLengthInfo::count)
        changeSettings([index](SummarySettingsEntity& s) { s.length = static_cast<SummaryLength>(index); });
}

// Unlike changeSettings, this does not wait for a value: if the holder has none when the change
// runs, the selection is dropped.
void SummarySettingsPage::selectDialect(const QString& id)
{
    QPointer<SummarySettingsNotifier> holder = m_holder;
    enqueue([holder, id]() -> QCoro::Task<> {
        if (!holder || !holder->state().hasValue() || !holder->state().value()->showSummaries)
            co_return;
        co_await holder->selectDialect(id);
    });
}

void SummarySettingsPage::addDialect(const QString& name, const QString& promptTemplate, const QString& description,
                                     const QString& scriptHint, const QString& culturalContext)
{
    QPointer<SummarySettingsNotifier> holder = m_holder;
    QPointer<SummarySettingsPage> self(this);
    // Captures by copy, since the caller's string references may be gone when the change runs. A
    // skipped, throwing or failed save leaves ok false, and the signal is still emitted so the
    // page gets an answer.
    enqueue([=]() -> QCoro::Task<> {
        bool ok = false;
        if (holder && holder->state().hasValue() && holder->state().value()->showSummaries) {
            try {
                co_await holder->addCustomDialect(name, promptTemplate, optionalText(description), optionalText(scriptHint),
                                                  optionalText(culturalContext));
                // The holder may record a failure in its state without throwing, so finishing the
                // await is not enough to count as success.
                ok = holder && !holder->state().hasError();
            } catch (...) {
            }
        }
        if (self)
            Q_EMIT self->dialectSaved(true, ok, name.trimmed());
    });
}

// A name or template that is blank after trimming ends with ok false without calling the holder.
void SummarySettingsPage::editDialect(const QString& id, const QString& name, const QString& promptTemplate,
                                      const QString& description, const QString& scriptHint, const QString& culturalContext)
{
    QPointer<SummarySettingsNotifier> holder = m_holder;
    QPointer<SummarySettingsPage> self(this);
    enqueue([=]() -> QCoro::Task<> {
        bool ok = false;
        if (holder && holder->state().hasValue() && holder->state().value()->showSummaries && !name.trimmed().isEmpty()
            && !promptTemplate.trimmed().isEmpty()) {
            try {
                SummaryDialect edited(id, name.trimmed(), promptTemplate.trimmed(), false, optionalText(description),
                                      optionalText(scriptHint), optionalText(culturalContext));
                co_await holder->updateCustomDialect(std::move(edited));
                ok = holder && !holder->state().hasError();
            } catch (...) {
            }
        }
        if (self)
            Q_EMIT self->dialectSaved(false, ok, name.trimmed());
    });
}

// The id selects the dialect; the name is only passed back in the signal.
void SummarySettingsPage::deleteDialect(const QString& id, const QString& name)
{
    QPointer<SummarySettingsNotifier> holder = m_holder;
    QPointer<SummarySettingsPage> self(this);
    enqueue([=]() -> QCoro::Task<> {
        bool ok = false;
        if (holder && holder->state().hasValue() && holder->state().value()->showSummaries) {
            try {
                co_await holder->deleteCustomDialect(id);
                ok = holder && !holder->state().hasError();
            } catch (...) {
            }
        }
        if (self)
            Q_EMIT self->dialectDeleted(ok, name);
    });
}

// Returns before the queued change has run, so true means the text was not blank, not that it has
// been stored.
bool SummarySettingsPage::saveCustomPrompt(const QString& text)
{
    const std::optional<QString> prompt = optionalText(text);
    changeSettings([prompt](SummarySettingsEntity& s) { s.customSummaryPrompt = prompt; }, true);
    return prompt.has_value();
}

void SummarySettingsPage::resetToDefaults()
{
    QPointer<SummarySettingsNotifier> holder = m_holder;
    enqueue([holder]() -> QCoro::Task<> {
        if (holder)
            co_await holder->resetToDefaults();
    });
}

// Going through the queue makes the reload wait for edits queued earlier.
void SummarySettingsPage::retry()
{
    QPointer<SummarySettingsNotifier> holder = m_holder;
    enqueue([holder]() -> QCoro::Task<> {
        if (holder)
            co_await holder->reload();
    });
}

}  // namespace zarn
