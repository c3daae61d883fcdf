/*
 * Seeds the language state from the store; setLanguage writes a new code there before publishing
 * it.
 */
#include "l10n/language_notifier.h"

#include "core/utils/fire_and_forget.h"

namespace zarn {

// The base is initialised before m_store, so store is read before being moved from.
LanguageNotifier::LanguageNotifier(std::shared_ptr<LanguageStore> store, QObject* parent)
    : StateNotifier<QString>(store ? store->language() : QStringLiteral("en"), parent), m_store(std::move(store))
{
}

QCoro::Task<> LanguageNotifier::setLanguage(QString code)
{
    if (m_store)
        co_await m_store->setLanguage(code);
    if (code != state())
        setState(code);
}

void LanguageNotifier::changeLanguage(const QString& code) { fireAndForget(setLanguage(code)); }

}  // namespace zarn
