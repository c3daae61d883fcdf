#pragma once

#include <QObject>
#include <QQmlEngine>

namespace zarn {

// The localised texts of the MCP servers screen and its dialogs (English, French, Arabic); a key
// without a row, and any unknown locale, gives the English text.
class McpTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit McpTexts(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static QString text(const QString& key, const QString& locale);
    Q_INVOKABLE static QString toolsFound(int tools, int servers);
    Q_INVOKABLE static QString resourcesFound(int resources, int servers, const QString& locale);
    Q_INVOKABLE static QString promptsFound(int prompts, int servers, const QString& locale);
    Q_INVOKABLE static QString bundledLoaded(int count, const QString& locale);
    Q_INVOKABLE static QString argumentCount(int count);
    Q_INVOKABLE static QString deleteQuestion(const QString& name);
};

}  // namespace zarn
