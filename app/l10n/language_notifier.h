#pragma once

#include "core/state/state_notifier.h"

#include <QCoroTask>
#include <QString>
#include <memory>

namespace zarn {

// Where the interface language is kept ("app_language" in the preferences store, default "en").
class LanguageStore {
public:
    virtual ~LanguageStore() = default;
    virtual QString language() const = 0;
    virtual QCoro::Task<> setLanguage(const QString& code) = 0;
};

// A store that keeps the language in memory only (tests, and a run whose preferences are absent).
class MemoryLanguageStore : public LanguageStore {
public:
    explicit MemoryLanguageStore(QString code = QStringLiteral("en")) : m_code(std::move(code)) {}
    QString language() const override { return m_code; }
    QCoro::Task<> setLanguage(const QString& code) override
    {
        m_code = code;
        co_return;
    }

private:
    QString m_code;
};

// `languageProvider`: the interface language code as stored (it may be one without a catalogue,
// which the localisation scope resolves to English).
class LanguageNotifier : public StateNotifier<QString> {
    Q_OBJECT
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
public:
    explicit LanguageNotifier(std::shared_ptr<LanguageStore> store, QObject* parent = nullptr);

    // Stores the code, then makes it the state.
    QCoro::Task<> setLanguage(QString code);
    // The same for QML, started without being awaited; a failure goes to the error capture.
    Q_INVOKABLE void changeLanguage(const QString& code);

private:
    std::shared_ptr<LanguageStore> m_store;
};

}  // namespace zarn
