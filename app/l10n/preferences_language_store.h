#pragma once

#include "l10n/language_notifier.h"

namespace zarn {

class StorageService;

// The interface language in the preferences store, under "app_language" (default "en").
class PreferencesLanguageStore : public LanguageStore {
public:
    static constexpr const char* kKey = "app_language";

    explicit PreferencesLanguageStore(StorageService& storage) : m_storage(storage) {}

    QString language() const override;
    QCoro::Task<> setLanguage(const QString& code) override;

private:
    StorageService& m_storage;
};

}  // namespace zarn
