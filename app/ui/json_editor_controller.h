#pragma once

// The JSON editor's state: the current text, whether it is valid and why not, the mode, and the
// toolbar's operations. Every change goes through one path: take the text, validate it (syntax, then
// the caller's check), tell the caller. The text field and the tree are views of the current text.

#include "json_tree_model.h"

#include <QJSValue>
#include <QObject>
#include <QtQmlIntegration>

#include <functional>
#include <optional>

namespace zarn {

class JsonEditorController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY validationChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY validationChanged)
    // Blank: nothing but white space. Prettify, Format and Minify then do nothing.
    Q_PROPERTY(bool blank READ blank NOTIFY textChanged)
    // At least one character, white space included: Copy and Clear.
    Q_PROPERTY(bool hasText READ hasText NOTIFY textChanged)
    Q_PROPERTY(bool treeMode READ treeMode WRITE setTreeMode NOTIFY treeModeChanged)
    Q_PROPERTY(zarn::JsonTreeModel* treeModel READ treeModel CONSTANT)
    // The caller's check: called with the text, returns an error message, or an empty string, null
    // or undefined when the text is acceptable.
    Q_PROPERTY(QJSValue validator READ validator WRITE setValidator NOTIFY validatorChanged)

public:
    using Validator = std::function<QString(const QString&)>;

    explicit JsonEditorController(QObject* parent = nullptr);

    QString text() const { return m_text; }
    bool valid() const { return m_valid; }
    QString errorMessage() const { return m_error; }
    bool blank() const { return m_text.trimmed().isEmpty(); }
    bool hasText() const { return !m_text.isEmpty(); }
    bool treeMode() const { return m_treeMode; }
    void setTreeMode(bool on);
    JsonTreeModel* treeModel() const { return m_tree; }
    QJSValue validator() const { return m_jsValidator; }
    void setValidator(const QJSValue& validator);
    // For C++ callers; takes precedence over the script validator.
    void setValidator(Validator validator);

    // Takes the starting text and validates it, without telling the caller. Only the first call counts.
    Q_INVOKABLE void begin(const QString& initialJson);
    // A change typed in the text field: the field already shows it.
    Q_INVOKABLE void editTyped(const QString& text);
    Q_INVOKABLE void prettify();
    Q_INVOKABLE void format();
    Q_INVOKABLE void minify();
    Q_INVOKABLE void copyToClipboard();
    Q_INVOKABLE void pasteFromClipboard();
    Q_INVOKABLE void applyTemplate(const QString& json);
    // A tree edit not yet reported becomes the text now: the caller is about to use the text.
    Q_INVOKABLE void flushPendingEdits() { m_tree->flushEdits(); }
    // The caller puts another text in place of the current one (the field shows it; jsonChanged
    // reports it like any change).
    Q_INVOKABLE void replaceText(const QString& text);
    Q_INVOKABLE void clear();

Q_SIGNALS:
    // After every change, once the new text is validated.
    void jsonChanged(const QString& text);
    // The text field must show this text (a change that did not come from typing in it).
    void fieldReplaced(const QString& text);
    void notice(const QString& message, bool isError, int durationMs);
    void textChanged();
    void validationChanged();
    void treeModeChanged();
    void validatorChanged();

private:
    enum class Source { Field, Tree, Other };
    void change(const QString& text, Source source);
    void validate();
    void relayout(int indent, const QString& done, const QString& failurePrefix);
    void refreshTree();
    void treeEdited();

    QString m_text;
    bool m_valid = true;
    QString m_error;
    bool m_treeMode = false;
    bool m_started = false;
    // The tree shows an older text than the current one; rebuilt when the tree is shown.
    bool m_treeStale = true;
    std::optional<Json> m_parsed;
    QJSValue m_jsValidator;
    Validator m_validator;
    JsonTreeModel* m_tree;
};

}  // namespace zarn
