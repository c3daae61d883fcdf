#pragma once

#include "core/services/service_locator.h"
#include "state_notifier.h"

#include <QCoroTask>
#include <QString>

namespace zarn {

class SettingsService;

// The interface language code ("en", "fr", "ar"). Initial value from the settings when first read;
// the root view follows its changes.
class LanguageNotifier : public StateNotifier<QString> {
    Q_OBJECT
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
public:
    explicit LanguageNotifier(SettingsService& settings, QObject* parent = nullptr);
    // Stores the code, then makes it the state.
    QCoro::Task<> setLanguage(QString code);
    // The same for QML, started without being awaited; a failure goes to the error capture.
    Q_INVOKABLE void changeLanguage(const QString& code);
    // The settings the code is stored in.
    SettingsService& settings() const { return m_settings; }

private:
    SettingsService& m_settings;
};

// The process-wide entry ("languageProvider"), built on first use from serviceLocator().get<SettingsService>().
LanguageNotifier& languageProvider();

}  // namespace zarn
