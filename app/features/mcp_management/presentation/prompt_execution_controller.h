#pragma once

#include "prompt_argument_model.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <optional>

namespace zarn {

class MultiMcpNotifier;

// The prompt dialog's logic: the prompt as its server listed it, the argument texts, one request at a
// time. A request that ends after the dialog went changes nothing.
class PromptExecutionController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zarn::MultiMcpNotifier* provider MEMBER m_provider NOTIFY promptChanged)
    Q_PROPERTY(QString promptName READ promptName NOTIFY promptChanged)
    Q_PROPERTY(QString promptDescription READ promptDescription NOTIFY promptChanged)
    Q_PROPERTY(zarn::PromptArgumentModel* arguments READ arguments CONSTANT)
    Q_PROPERTY(bool executing READ executing NOTIFY executingChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)
    Q_PROPERTY(QString result READ result NOTIFY resultChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    explicit PromptExecutionController(QObject* parent = nullptr) : QObject(parent) {}

    // False when the server does not (or no longer) list that prompt.
    Q_INVOKABLE bool open(const QString& serverId, const QString& promptName);
    Q_INVOKABLE void setArgument(const QString& name, const QString& text) { m_values.insert(name, text); }
    Q_INVOKABLE QString argument(const QString& name) const { return m_values.value(name); }
    Q_INVOKABLE void execute();
    // Puts the result on the clipboard; false when there is none.
    Q_INVOKABLE bool copyResult() const;

    QString promptName() const { return m_name; }
    QString promptDescription() const { return m_description; }
    PromptArgumentModel* arguments() const { return m_arguments; }
    bool executing() const { return m_executing; }
    bool hasResult() const { return m_result.has_value(); }
    QString result() const { return m_result.value_or(QString()); }
    bool hasError() const { return m_error.has_value(); }
    QString error() const { return m_error.value_or(QString()); }

Q_SIGNALS:
    void promptChanged();
    void executingChanged();
    void resultChanged();
    void errorChanged();

private:
    MultiMcpNotifier* m_provider = nullptr;
    QString m_serverId, m_name, m_description;
    PromptArgumentModel* m_arguments = new PromptArgumentModel(this);
    QStringList m_argumentOrder;
    QHash<QString, QString> m_values;
    bool m_executing = false;
    std::optional<QString> m_result;
    std::optional<QString> m_error;
};

// The resource dialog's logic: reads the resource when opened and on Retry, and picks the view by
// the MIME type the server listed.
class ResourceContentController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zarn::MultiMcpNotifier* provider MEMBER m_provider NOTIFY resourceChanged)
    Q_PROPERTY(QString uri READ uri NOTIFY resourceChanged)
    Q_PROPERTY(QString mimeType READ mimeType NOTIFY resourceChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY contentChanged)
    Q_PROPERTY(QString content READ content NOTIFY contentChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(zarn::ResourceContentController::ContentView view READ view NOTIFY viewChanged)
public:
    // How the content is shown: nothing to show, rendered markdown, code-like text, plain text.
    enum ContentView { Empty, Markdown, Monospace, Plain };
    Q_ENUM(ContentView)

    explicit ResourceContentController(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE void open(const QString& serverId, const QString& uri, const QString& mimeType);
    Q_INVOKABLE void load();
    Q_INVOKABLE bool copyContent() const;

    QString uri() const { return m_uri; }
    QString mimeType() const { return m_mimeType; }
    bool loading() const { return m_loading; }
    bool hasContent() const { return m_content.has_value(); }
    QString content() const { return m_content.value_or(QString()); }
    bool hasError() const { return m_error.has_value(); }
    QString error() const { return m_error.value_or(QString()); }
    ContentView view() const;

Q_SIGNALS:
    void resourceChanged();
    void loadingChanged();
    void contentChanged();
    void errorChanged();
    void viewChanged();

private:
    MultiMcpNotifier* m_provider = nullptr;
    QString m_serverId, m_uri, m_mimeType;
    bool m_loading = false;
    int m_round = 0;
    std::optional<QString> m_content;
    std::optional<QString> m_error;
};

}  // namespace zarn
