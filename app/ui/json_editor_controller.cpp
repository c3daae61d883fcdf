/*
 * Keeps one JSON text in step with a text field and a tree view. Typing, layout commands, paste,
 * templates and tree edits go through change(), which stores the text, validates it, refreshes the
 * tree if it is shown and then signals; begin() sets the first text without jsonChanged. m_parsed
 * is the document of the last validation and m_treeStale says that the tree still lacks it, so a
 * hidden tree is built only once tree mode is turned on.
 */
#include "json_editor_controller.h"

#include "json_text.h"

#include <QClipboard>
#include <QGuiApplication>

namespace zarn {

namespace {
constexpr int kNoticeMs = 2000;
constexpr int kErrorMs = 3000;
}  // namespace

JsonEditorController::JsonEditorController(QObject* parent)
    : QObject(parent)
    , m_tree(new JsonTreeModel(this))
{
    connect(m_tree, &JsonTreeModel::documentEdited, this, &JsonEditorController::treeEdited);
}

void JsonEditorController::setTreeMode(bool on)
{
    if (on == m_treeMode)
        return;
    m_treeMode = on;
    // Done before the signal, so a view that reacts to it finds the tree already refreshed.
    if (on)
        refreshTree();
    Q_EMIT treeModeChanged();
}

void JsonEditorController::setValidator(const QJSValue& validator)
{
    // The current text is not checked again here; the new check applies from the next validate().
    m_jsValidator = validator;
    Q_EMIT validatorChanged();
}

void JsonEditorController::setValidator(Validator validator) { m_validator = std::move(validator); }

void JsonEditorController::begin(const QString& initialJson)
{
    // change() sets m_started too, so an initial text that comes after an edit is dropped.
    if (m_started)
        return;
    m_started = true;
    m_text = initialJson;
    validate();
    m_treeStale = true;
    if (m_treeMode)
        refreshTree();
    Q_EMIT textChanged();
}

// Blank text is valid but leaves m_parsed empty. Other text must parse before a validator sees it,
// and a C++ validator takes precedence over the QML one. From the QML check only a string or an
// error counts: undefined or an empty string accepts the text.
void JsonEditorController::validate()
{
    bool valid = true;
    QString error;
    m_parsed.reset();
    if (!blank()) {
        json_text::ParseResult parsed = json_text::parse(m_text);
        if (!parsed.value) {
            valid = false;
            error = QStringLiteral("Invalid JSON: ") + parsed.error;
        } else {
            // Set even if the validator then rejects the text, which is why refreshTree() tests
            // m_valid as well.
            m_parsed = std::move(parsed.value);
            if (m_validator) {
                error = m_validator(m_text);
            } else if (m_jsValidator.isCallable()) {
                const QJSValue result = m_jsValidator.call({QJSValue(m_text)});
                // A check that throws rejects the text with what it threw.
                if (result.isError() || result.isString())
                    error = result.toString();
            }
            valid = error.isEmpty();
        }
    }
    if (valid == m_valid && error == m_error)
        return;
    m_valid = valid;
    m_error = error;
    Q_EMIT validationChanged();
}

void JsonEditorController::refreshTree()
{
    if (!m_treeStale)
        return;
    // The tree is shown only for a valid, non-blank text; otherwise it waits for one.
    if (!m_valid || !m_parsed)
        return;
    m_tree->setDocument(*m_parsed);
    m_treeStale = false;
}

void JsonEditorController::change(const QString& text, Source source)
{
    m_started = true;
    const bool replaced = text != m_text;
    // Stored before fieldReplaced, so a field that hands the new text back to editTyped() is
    // stopped by the equality test there.
    m_text = text;
    if (source != Source::Field && replaced)
        Q_EMIT fieldReplaced(text);
    validate();
    // A tree edit already shows in the tree; rebuilding it would fold what the user unfolded.
    m_treeStale = source != Source::Tree;
    if (m_treeMode)
        refreshTree();
    Q_EMIT textChanged();
    Q_EMIT jsonChanged(text);
}

void JsonEditorController::editTyped(const QString& text)
{
    if (text == m_text)
        return;
    change(text, Source::Field);
}

void JsonEditorController::relayout(int indent, const QString& done, const QString& failurePrefix)
{
    if (blank())
        return;
    // Parsing is the only condition: text that the validator rejects can still be laid out.
    json_text::ParseResult parsed = json_text::parse(m_text);
    if (!parsed.value) {
        Q_EMIT notice(failurePrefix + parsed.error, true, kErrorMs);
        return;
    }
    change(json_text::encode(*parsed.value, indent), Source::Other);
    Q_EMIT notice(done, false, kNoticeMs);
}

void JsonEditorController::prettify()
{
    relayout(2, QStringLiteral("JSON prettified with 2-space indentation"),
             QStringLiteral("Cannot prettify invalid JSON: "));
}

void JsonEditorController::format()
{
    relayout(4, QStringLiteral("JSON formatted with 4-space indentation"),
             QStringLiteral("Cannot format invalid JSON: "));
}

void JsonEditorController::minify()
{
    relayout(-1, QStringLiteral("JSON minified (compact format)"), QStringLiteral("Cannot minify invalid JSON: "));
}

void JsonEditorController::copyToClipboard()
{
    if (m_text.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(m_text);
    Q_EMIT notice(QStringLiteral("JSON copied to clipboard"), false, kNoticeMs);
}

void JsonEditorController::pasteFromClipboard()
{
    // QClipboard answers synchronously, so the editor cannot go away while waiting for it.
    const QString pasted = QGuiApplication::clipboard()->text();
    if (pasted.isEmpty())
        return;
    change(pasted, Source::Other);
}

void JsonEditorController::applyTemplate(const QString& json) { change(json, Source::Other); }

void JsonEditorController::replaceText(const QString& text) { change(text, Source::Other); }

// Blank text gives no document, so the tree keeps its old one and stays stale until a valid text
// arrives.
void JsonEditorController::clear() { change(QString(), Source::Other); }

void JsonEditorController::treeEdited()
{
    change(json_text::encode(m_tree->document(), 2), Source::Tree);
}

}  // namespace zarn
