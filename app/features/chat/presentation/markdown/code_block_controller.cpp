/*
 * Keeps one code card's rich text in step with its code, language and theme. The setters end in
 * refresh(), which takes a cached result at once or sends a request and remembers its id in
 * m_inFlight. Changes made meanwhile only set m_stale, and onHighlighted() calls refresh() again
 * when the answer comes. An id of 0 means that no request runs.
 */
#include "code_block_controller.h"

#include "code_block_logic.h"
#include "code_highlighter.h"
#include "core/services/service_locator.h"

#include <QClipboard>
#include <QGuiApplication>

namespace zarn {

CodeBlockController::CodeBlockController(QObject* parent)
    : QObject(parent)
{
    showPlain();
}

void CodeBlockController::setHighlighter(CodeHighlighter* highlighter)
{
    if (m_highlighter) {
        disconnect(m_highlighter, nullptr, this, nullptr);
    }
    m_highlighter = highlighter;
    // Each highlighter counts its ids for itself, so the old id means nothing to the new one; left
    // set, it would also make refresh() wait for an answer from the disconnected highlighter.
    m_inFlight = 0;
    refresh();
}

CodeHighlighter* CodeBlockController::highlighter()
{
    if (!m_highlighter) {
        m_highlighter = &serviceLocator().get<CodeHighlighter>();
    }
    // Runs on every call, so the connection must be unique, or one answer would arrive several
    // times.
    connect(m_highlighter, &CodeHighlighter::highlighted, this, &CodeBlockController::onHighlighted,
            Qt::UniqueConnection);
    return m_highlighter;
}

void CodeBlockController::onHighlighted(quint64 requestId, const HighlightResult& result)
{
    // The highlighter announces the answers for all its callers through one signal; other ids
    // belong to other cards.
    if (requestId != m_inFlight) {
        return;
    }
    // Cleared before refresh(), which would otherwise only mark the code stale again.
    m_inFlight = 0;
    m_html = result.html;
    m_foreground = result.foreground;
    m_background = result.background;
    m_grammar = result.grammar;
    m_timedOut = result.timedOut;
    Q_EMIT htmlChanged();
    if (m_stale) {
        m_stale = false;
        refresh();
    }
    // If refresh() has sent a new request, highlighting simply goes on, and the signal was emitted
    // there.
    if (m_inFlight == 0) {
        Q_EMIT highlightingChanged();
    }
}

void CodeBlockController::setCode(const QString& code)
{
    if (code == m_code) {
        return;
    }
    m_code = code;
    Q_EMIT codeChanged();
    refresh();
}

void CodeBlockController::setLanguage(const QString& language)
{
    if (language == m_language) {
        return;
    }
    m_language = language;
    Q_EMIT languageChanged();
    refresh();
}

void CodeBlockController::setDarkTheme(bool dark)
{
    if (dark == m_darkTheme) {
        return;
    }
    m_darkTheme = dark;
    Q_EMIT darkThemeChanged();
    refresh();
}

QString CodeBlockController::label() const
{
    return CodeBlockLogic::languageLabel(m_language);
}

QString CodeBlockController::displayCode() const
{
    return CodeBlockLogic::displayCode(m_code);
}

void CodeBlockController::showPlain()
{
    const HighlightResult plain = CodeHighlighter::styled(QStringLiteral("plaintext"), {{displayCode(), {}}},
                                                          HighlightTheme::forDarkMode(m_darkTheme), false);
    m_html = plain.html;
    m_foreground = plain.foreground;
    m_background = plain.background;
    m_grammar = plain.grammar;
    m_timedOut = false;
}

void CodeBlockController::refresh()
{
    // While a request runs, only the newest code is asked for once it returns: a streaming fence
    // does not queue one highlight per chunk.
    if (m_inFlight != 0) {
        m_stale = true;
        return;
    }
    CodeHighlighter* engine = highlighter();
    const CodeTheme theme = HighlightTheme::forDarkMode(m_darkTheme);
    if (auto hit = engine->cached(displayCode(), m_language, theme)) {
        m_html = hit->html;
        m_foreground = hit->foreground;
        m_background = hit->background;
        m_grammar = hit->grammar;
        m_timedOut = hit->timedOut;
        Q_EMIT htmlChanged();
        return;
    }
    // Highlighted text in the right theme stays up until the new answer replaces it, so a growing
    // block does not flash back to plain at each chunk.
    if (m_grammar.isEmpty() || m_html.isEmpty() || m_background != HighlightTheme::get(theme).background()) {
        showPlain();
        Q_EMIT htmlChanged();
    }
    // The answer comes through the event loop even for a cached result, so the id is stored before
    // onHighlighted() compares it.
    m_inFlight = engine->requestHighlight(displayCode(), m_language, theme);
    Q_EMIT highlightingChanged();
}

void CodeBlockController::copy()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        app->clipboard()->setText(CodeBlockLogic::copyText(m_code));
    }
    Q_EMIT snackBarRequested(QStringLiteral("Code copied to clipboard"), false, 2000);
}

}  // namespace zarn
