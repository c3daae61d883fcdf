#pragma once

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QString>

namespace zarn {

class SecureStorageService;

// The first-start form until the onboarding wizard comes: checks the backend and model API keys,
// stores both in the secure store and reports when done. QML type `OnboardingKeyForm`.
class OnboardingKeyForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    // The secure store's process-wide instance unless one is given.
    explicit OnboardingKeyForm(QObject* parent = nullptr);
    OnboardingKeyForm(SecureStorageService& store, QObject* parent = nullptr);

    bool saving() const { return m_saving; }
    QString error() const { return m_error; }

    // Checks both keys, stores them, then emits saved(); on a bad key or a store failure sets
    // `error` and stores nothing more.
    QCoro::Task<bool> saveKeys(QString zarnKey, QString geminiKey);
    Q_INVOKABLE void save(const QString& zarnKey, const QString& geminiKey);

Q_SIGNALS:
    void saved();
    void savingChanged();
    void errorChanged();

private:
    void setError(const QString& error);
    SecureStorageService* m_store;
    bool m_saving = false;
    QString m_error;
};

}  // namespace zarn
