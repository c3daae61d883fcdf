#include "l10n/preferences_language_store.h"

#include "core/logging/logger_service.h"
#include "core/services/storage_service.h"

namespace zarn {

QString PreferencesLanguageStore::language() const
{
    try {
        return m_storage.getString(QString::fromLatin1(kKey)).value_or(QStringLiteral("en"));
    } catch (const StorageException& e) {
        // A value of another type under the key must not keep the window from opening; the value
        // stays in the store until the user picks a language.
        LoggerService::instance().warning(QStringLiteral("⚠ Stored interface language unreadable, using English: ") +
                                          e.message());
        return QStringLiteral("en");
    }
}

QCoro::Task<> PreferencesLanguageStore::setLanguage(const QString& code)
{
    co_await m_storage.setString(QString::fromLatin1(kKey), code);
}

}  // namespace zarn
