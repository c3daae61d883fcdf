#pragma once

#include <QtQml/qqmlregistration.h>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>

namespace zarn {

// A keyboard shortcut that works while the focus is anywhere inside `scope`, also inside a text
// field that would take the key for itself (Ctrl+K deletes to the end of the line in Qt's text
// editors on Linux, so a plain Shortcut never sees it there). Keys typed into popups (dialogs,
// menus) are left alone: their items are not inside the scope.
class ScopeShortcut : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* scope READ scope WRITE setScope NOTIFY scopeChanged)
    // Portable texts: "Esc", "Ctrl+K".
    Q_PROPERTY(QStringList sequences READ sequences WRITE setSequences NOTIFY sequencesChanged)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
public:
    explicit ScopeShortcut(QObject* parent = nullptr);
    ~ScopeShortcut() override;

    QQuickItem* scope() const { return m_scope; }
    void setScope(QQuickItem* scope);
    QStringList sequences() const { return m_sequenceTexts; }
    void setSequences(const QStringList& sequences);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

Q_SIGNALS:
    void activated(const QString& sequence);
    void scopeChanged();
    void sequencesChanged();
    void enabledChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The matching sequence's text, or empty.
    QString match(const QEvent* event) const;
    bool focusInScope() const;

    QPointer<QQuickItem> m_scope;
    QStringList m_sequenceTexts;
    QList<QKeySequence> m_sequences;
    bool m_enabled = true;
};

}  // namespace zarn
