#pragma once

#include "core/state/property_changes.h"
#include "features/mcp_management/domain/server_entry_builder.h"
#include "key_value_chip_model.h"

#include <QObject>
#include <QQmlEngine>
#include <optional>

namespace zarn {

class MultiMcpNotifier;

// The add/edit server dialog's form: fields, the three collections, validation, the backend-key
// injection and Save, which hands the built entry to the state holder.
class ServerEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zarn::MultiMcpNotifier* provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY editingChanged)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY nameChanged)
    Q_PROPERTY(QString serverId MEMBER m_id NOTIFY serverIdChanged)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QString command MEMBER m_command NOTIFY commandChanged)
    Q_PROPERTY(QString transport READ transport WRITE setTransport NOTIFY transportChanged)
    Q_PROPERTY(bool remote READ remote NOTIFY remoteChanged)
    Q_PROPERTY(bool compression MEMBER m_compression NOTIFY compressionChanged)
    Q_PROPERTY(QStringList arguments READ arguments NOTIFY argumentsChanged)
    Q_PROPERTY(zarn::KeyValueChipModel* headerChips READ headerChips CONSTANT)
    Q_PROPERTY(zarn::KeyValueChipModel* envChips READ envChips CONSTANT)
    Q_PROPERTY(bool keyInjectionOffered READ keyInjectionOffered NOTIFY keyInjectionOfferedChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY nameErrorChanged)
    Q_PROPERTY(QString idError READ idError NOTIFY idErrorChanged)
    Q_PROPERTY(QString urlError READ urlError NOTIFY urlErrorChanged)
    Q_PROPERTY(QString commandError READ commandError NOTIFY commandErrorChanged)
public:
    explicit ServerEditor(QObject* parent = nullptr);

    MultiMcpNotifier* provider() const { return m_provider; }
    void setProvider(MultiMcpNotifier* provider);
    bool editing() const { return m_editedId.has_value(); }
    QString url() const { return m_url; }
    void setUrl(const QString& url);
    QString transport() const { return m_transport; }
    void setTransport(const QString& transport);
    bool remote() const { return isRemoteTransport(m_transport); }
    QStringList arguments() const { return m_form.args; }
    KeyValueChipModel* headerChips() const { return m_headerChips; }
    KeyValueChipModel* envChips() const { return m_envChips; }
    bool keyInjectionOffered() const;
    QString nameError() const { return m_errors.value(QStringLiteral("name")); }
    QString idError() const { return m_errors.value(QStringLiteral("id")); }
    QString urlError() const { return m_errors.value(QStringLiteral("url")); }
    QString commandError() const { return m_errors.value(QStringLiteral("command")); }

    Q_INVOKABLE void startAdd();
    // False when no configured server has that id.
    Q_INVOKABLE bool startEdit(const QString& id);
    Q_INVOKABLE void addHeader(const QString& key, const QString& value);
    Q_INVOKABLE void removeHeader(const QString& key);
    Q_INVOKABLE void addEnv(const QString& key, const QString& value);
    Q_INVOKABLE void removeEnv(const QString& key);
    Q_INVOKABLE void addArgument(const QString& argument);
    // Reads the backend key; the header gets its input reference, never the key.
    Q_INVOKABLE void injectKey();
    // Validates and hands the entry over; false (with the field errors or `notice`) when nothing was saved.
    Q_INVOKABLE bool save();

    // The entry Save would hand over, for tests.
    McpServerConfig build() const;

Q_SIGNALS:
    void providerChanged();
    void editingChanged();
    void nameChanged();
    void serverIdChanged();
    void urlChanged();
    void commandChanged();
    void transportChanged();
    void remoteChanged();
    void compressionChanged();
    void argumentsChanged();
    void keyInjectionOfferedChanged();
    void nameErrorChanged();
    void idErrorChanged();
    void urlErrorChanged();
    void commandErrorChanged();
    // A transient message for the dialog's message bar.
    void notice(const QString& text, bool isError);

private:
    static KeyValueChipModel::Chips chips(const OrderedTextMap& map);
    // After a change of the form: the chips follow the collections, and each property whose value
    // changed since it was last signalled is signalled.
    void signalChanges();
    static void put(OrderedTextMap& map, const QString& key, const QString& value);
    const McpServerConfig* edited() const;

    MultiMcpNotifier* m_provider = nullptr;
    std::optional<QString> m_editedId;
    QString m_name, m_id, m_url, m_command;
    QString m_transport = QStringLiteral("sse");
    bool m_compression = false;
    ServerForm m_form;  // the collections
    std::optional<QString> m_zarnKey;  // read by the injection, stored at Save
    QHash<QString, QString> m_errors;
    int m_injection = 0;
    KeyValueChipModel* m_headerChips = new KeyValueChipModel(this);
    KeyValueChipModel* m_envChips = new KeyValueChipModel(this);
    // The properties as last signalled.
    std::optional<PropertyChanges> m_shown;
};

}  // namespace zarn
