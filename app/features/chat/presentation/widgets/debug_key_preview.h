#pragma once

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QString>

namespace zarn {

class SecureStorageService;

// The debug panel's view of the chat provider's API key: "NOT SET", "INVALID" or "••••" and the
// last four characters (see debug_info::keyPreview). The key itself never leaves this object.
// Provider 0 (Gemini) reads the Gemini key, 1 the OpenAI key, any later one the Claude key.
class DebugKeyPreview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int provider READ provider WRITE setProvider NOTIFY providerChanged)
    // Empty until the first read has finished.
    Q_PROPERTY(QString display READ display NOTIFY displayChanged)
    Q_PROPERTY(bool hasDisplay READ hasDisplay NOTIFY displayChanged)
    // True while a read runs.
    Q_PROPERTY(bool reading READ reading NOTIFY readingChanged)
public:
    explicit DebugKeyPreview(QObject* parent = nullptr);
    // Reads from `storage` instead of the process-wide store (tests).
    explicit DebugKeyPreview(SecureStorageService& storage, QObject* parent = nullptr);

    int provider() const { return m_provider; }
    void setProvider(int provider);
    QString display() const { return m_display; }
    bool hasDisplay() const { return !m_display.isEmpty(); }
    bool reading() const { return m_reading > 0; }

    // Reads the key again; the previous display stays until the new one is known, and a failed
    // read keeps it.
    Q_INVOKABLE void refresh();
    // The same, awaited (tests).
    QCoro::Task<> load();

Q_SIGNALS:
    void providerChanged();
    void displayChanged();
    void readingChanged();

private:
    SecureStorageService* m_storage = nullptr;
    int m_provider = 0;
    QString m_display;
    int m_reading = 0;
};

}  // namespace zarn
