#pragma once

#include "core/json.h"
#include "multi_mcp_notifier.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <functional>
#include <optional>
#include <vector>

namespace zarn {

class BundledMcpService;


// The configuration card and the quick setup card of the MCP servers page: the configuration text
// that the editor shows, its check, and Load, Clear and the import of the shipped servers.
//
// The editor's text is the one that counts: it changes only by typing, by the card's own operations
// (load, clear, import) and when the state holder's configuration text itself changes. Any other
// state change (a connection event) leaves text typed but not yet loaded alone.
class ConfigurationCardController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zarn::MultiMcpNotifier* provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY localeNameChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    // An import runs (its Node.js check and default configurations come before the holder's own flag).
    Q_PROPERTY(bool importing READ importing NOTIFY importingChanged)
    // "Loaded servers: N · Inputs: M" while a configuration is loaded, else "".
    Q_PROPERTY(QString countsLine READ countsLine NOTIFY countsChanged)
    Q_PROPERTY(QString basicServerTemplate READ basicServerTemplate CONSTANT)
    Q_PROPERTY(QString httpServerTemplate READ httpServerTemplate CONSTANT)
    Q_PROPERTY(QString serverWithInputsTemplate READ serverWithInputsTemplate CONSTANT)
    Q_PROPERTY(QString multipleServersTemplate READ multipleServersTemplate CONSTANT)

public:
    explicit ConfigurationCardController(QObject* parent = nullptr);

    MultiMcpNotifier* provider() const { return m_provider; }
    void setProvider(MultiMcpNotifier* provider);
    QString localeName() const { return m_locale; }
    void setLocaleName(const QString& locale);
    QString text() const { return m_text; }
    bool importing() const { return m_importing; }
    QString countsLine() const;
    QString basicServerTemplate() const;
    QString httpServerTemplate() const;
    QString serverWithInputsTemplate() const;
    QString multipleServersTemplate() const;

    // What the import asks of the shipped-server service.
    struct BundledSource {
        std::function<QCoro::Task<bool>()> isNodeAvailable;
        std::function<QCoro::Task<std::vector<Json>>()> defaultConfigs;
        static BundledSource from(BundledMcpService& service);
    };
    // Without one, the service registry's BundledMcpService, looked up at each import.
    void setBundledSource(BundledSource source) { m_bundled = std::move(source); }

    // The editor reports a change.
    Q_INVOKABLE void setText(const QString& text);
    // The editor's validator: "" for an MCP configuration, else the problem.
    Q_INVOKABLE QString check(const QString& text) const;
    // The buttons: each starts its operation without waiting for it.
    Q_INVOKABLE void load();
    Q_INVOKABLE void clear(bool deleteInputs);
    Q_INVOKABLE void importBundled();

    // The operations themselves (tests await them); none throws.
    QCoro::Task<> runLoad();
    QCoro::Task<> runClear(bool deleteInputs);
    QCoro::Task<> runImport();

Q_SIGNALS:
    void providerChanged();
    void localeNameChanged();
    void textChanged();
    void importingChanged();
    void countsChanged();
    // The editor must show this text (the card replaced it).
    void editorTextReplaced(const QString& text);
    // A transient message; `durationMs` 0 is the message bar's default.
    void notice(const QString& text, bool isError, bool isSuccess, int durationMs);
    // The "Configuration Error" dialog with its full text.
    void configurationError(const QString& text);
    // The "Node.js Required" dialog.
    void nodeRequired(const QString& title, const QString& text);

private:
    void followProvider();
    void replaceText(const QString& text);
    void setImporting(bool importing);
    QString t(const char* key) const;
    BundledSource bundledSource() const;

    QPointer<MultiMcpNotifier> m_provider;
    QMetaObject::Connection m_providerConnection;
    std::optional<BundledSource> m_bundled;
    QString m_locale = QStringLiteral("en");
    QString m_text;
    // The holder's configuration text as last seen: only a change of it reaches the editor.
    QString m_seenConfiguration;
    bool m_importing = false;
};

}  // namespace zarn
