#pragma once

#include <QObject>
#include <QQmlEngine>

namespace zarn {

// The localised texts of the system prompt, summary and voice settings pages (English, French,
// Arabic); a key without a row gives the key, an unknown locale the English text. Texts the same in
// every locale stay in the pages.
class SettingsPageTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit SettingsPageTexts(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static QString text(const QString& key, const QString& locale);
    // A text with "{name}" or "{error}" in it, filled.
    Q_INVOKABLE static QString format(const QString& key, const QString& locale, const QString& value);
    // Every key (tests: each has all three texts).
    static QStringList keys();
};

}  // namespace zarn
