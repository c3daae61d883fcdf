#pragma once

#include "core/logging/logger_service.h"
#include "mcp_tester_notifier.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace zarn {



// The connection form's custom header rows, in order. A value shows masked when its name looks like
// a credential.
class HeaderRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the connection form")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, ValueRole, MaskedRole };
    using QAbstractListModel::QAbstractListModel;

    Q_INVOKABLE void add();
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE void setName(int row, const QString& name);
    Q_INVOKABLE void setValue(int row, const QString& value);
    void clear();
    // The rows with a name, in order; a later row of the same name replaces the earlier value.
    HttpHeaders headers() const;
    static bool masks(const QString& name);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<std::pair<QString, QString>> m_rows;
};

// The connection form: address, transport and header rows, their check, and the test itself.
class ConnectionForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zarn::McpTesterNotifier* tester READ tester WRITE setTester NOTIFY testerChanged)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    // 0 "SSE", 1 "HTTP".
    Q_PROPERTY(int transportIndex READ transportIndex WRITE setTransportIndex NOTIFY transportIndexChanged)
    Q_PROPERTY(QStringList transportLabels READ transportLabels CONSTANT)
    Q_PROPERTY(zarn::HeaderRowsModel* headers READ headers CONSTANT)
    // The address check's words after the last test press; empty when it passed.
    Q_PROPERTY(QString urlError READ urlError NOTIFY urlErrorChanged)
public:
    explicit ConnectionForm(QObject* parent = nullptr);

    McpTesterNotifier* tester() const { return m_tester; }
    void setTester(McpTesterNotifier* tester);
    QString url() const { return m_url; }
    void setUrl(const QString& url);
    int transportIndex() const { return m_transport; }
    void setTransportIndex(int index);
    QStringList transportLabels() const { return {QStringLiteral("SSE"), QStringLiteral("HTTP")}; }
    HeaderRowsModel* headers() { return &m_headers; }
    QString urlError() const { return m_urlError; }

    // Checks the address and starts the test; false when the check failed.
    Q_INVOKABLE bool test();
    // Empties the form and resets the tester.
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void testerChanged();
    void urlChanged();
    void transportIndexChanged();
    void urlErrorChanged();

private:
    void setUrlError(const QString& error);

    QPointer<McpTesterNotifier> m_tester;
    QString m_url;
    int m_transport = 0;
    HeaderRowsModel m_headers;
    QString m_urlError;
};

// The execution panel's arguments text: its JSON check and the run.
class ToolExecutionForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zarn::McpTesterNotifier* tester READ tester WRITE setTester NOTIFY testerChanged)
    Q_PROPERTY(QString argumentsText READ argumentsText WRITE setArgumentsText NOTIFY argumentsTextChanged)
    // Not empty and a JSON value of any kind.
    Q_PROPERTY(bool argumentsValid READ argumentsValid NOTIFY argumentsTextChanged)
    // Words under the field: "Invalid JSON", or that only an object can be sent; empty otherwise.
    Q_PROPERTY(QString argumentsError READ argumentsError NOTIFY argumentsTextChanged)
public:
    explicit ToolExecutionForm(QObject* parent = nullptr);

    McpTesterNotifier* tester() const { return m_tester; }
    void setTester(McpTesterNotifier* tester);
    QString argumentsText() const { return m_text; }
    void setArgumentsText(const QString& text);
    bool argumentsValid() const;
    QString argumentsError() const;

    // Sends the arguments when they are a JSON object; false when nothing was sent.
    Q_INVOKABLE bool execute();

Q_SIGNALS:
    void testerChanged();
    void argumentsTextChanged();

private:
    QPointer<McpTesterNotifier> m_tester;
    QString m_text = QStringLiteral("{}");
};

}  // namespace zarn
