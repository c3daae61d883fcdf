#include "scope_shortcut.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

namespace zarn {

ScopeShortcut::ScopeShortcut(QObject* parent) : QObject(parent)
{
    // The application sees a key before the focused item does (shortcut override included).
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

ScopeShortcut::~ScopeShortcut()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void ScopeShortcut::setScope(QQuickItem* scope)
{
    if (m_scope == scope)
        return;
    m_scope = scope;
    Q_EMIT scopeChanged();
}

void ScopeShortcut::setSequences(const QStringList& sequences)
{
    if (m_sequenceTexts == sequences)
        return;
    m_sequenceTexts = sequences;
    m_sequences.clear();
    for (const QString& text : sequences)
        m_sequences.append(QKeySequence::fromString(text, QKeySequence::PortableText));
    Q_EMIT sequencesChanged();
}

void ScopeShortcut::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Q_EMIT enabledChanged();
}

QString ScopeShortcut::match(const QEvent* event) const
{
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() == 0 || key->key() == Qt::Key_unknown)
        return {};
    const Qt::KeyboardModifiers modifiers =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QKeySequence pressed(QKeyCombination(modifiers, Qt::Key(key->key())));
    for (int i = 0; i < m_sequences.size(); ++i) {
        if (m_sequences.at(i) == pressed)
            return m_sequenceTexts.at(i);
    }
    return {};
}

bool ScopeShortcut::focusInScope() const
{
    if (!m_scope || !m_scope->isVisible() || !m_scope->window())
        return false;
    QQuickItem* focus = m_scope->window()->activeFocusItem();
    if (!focus)
        return false;
    return focus == m_scope || m_scope->isAncestorOf(focus);
}

bool ScopeShortcut::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    if (!m_enabled || !m_scope)
        return false;
    // Only keys of the scope's own window count. A press passes the window before its focused
    // item: acting there keeps the key from the item (the field does not also take it).
    QWindow* target = nullptr;
    if (auto* item = qobject_cast<QQuickItem*>(watched))
        target = item->window();
    else if (watched->isWindowType())
        target = static_cast<QWindow*>(watched);
    if (!target || target != m_scope->window())
        return false;
    const QString sequence = match(event);
    if (sequence.isEmpty() || !focusInScope())
        return false;
    event->accept();
    if (type == QEvent::KeyPress)
        Q_EMIT activated(sequence);
    // An accepted override keeps the field's own binding from taking the key; the press follows.
    return true;
}

}  // namespace zarn
