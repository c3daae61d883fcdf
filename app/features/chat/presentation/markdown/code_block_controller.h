#pragma once

#include "code_highlighter.h"
#include "highlight_theme.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

namespace zarn {

// The state behind one code card: its label, the code as shown and as copied, and the highlighted
// rich text, which follows the code (a fence still streaming), the language and the app theme.
// Until the highlighter answers, `html` holds the code as plain text in the theme's colours.
class CodeBlockController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(bool darkTheme READ darkTheme WRITE setDarkTheme NOTIFY darkThemeChanged)
    Q_PROPERTY(QString label READ label NOTIFY languageChanged)
    Q_PROPERTY(QString displayCode READ displayCode NOTIFY codeChanged)
    Q_PROPERTY(QString html READ html NOTIFY htmlChanged)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY htmlChanged)
    Q_PROPERTY(QColor background READ background NOTIFY htmlChanged)
    Q_PROPERTY(QString grammar READ grammar NOTIFY htmlChanged)
    Q_PROPERTY(bool timedOut READ timedOut NOTIFY htmlChanged)
    Q_PROPERTY(bool highlighting READ highlighting NOTIFY highlightingChanged)

public:
    explicit CodeBlockController(QObject* parent = nullptr);
    // Uses the given highlighter instead of the process-wide one (tests).
    void setHighlighter(CodeHighlighter* highlighter);

    QString code() const { return m_code; }
    void setCode(const QString& code);
    QString language() const { return m_language; }
    void setLanguage(const QString& language);
    bool darkTheme() const { return m_darkTheme; }
    void setDarkTheme(bool dark);

    QString label() const;
    QString displayCode() const;
    QString html() const { return m_html; }
    QColor foreground() const { return m_foreground; }
    QColor background() const { return m_background; }
    QString grammar() const { return m_grammar; }
    bool timedOut() const { return m_timedOut; }
    bool highlighting() const { return m_inFlight != 0; }

    // Puts the code without surrounding white space on the clipboard and asks for the snack bar.
    Q_INVOKABLE void copy();

Q_SIGNALS:
    void codeChanged();
    void languageChanged();
    void darkThemeChanged();
    void htmlChanged();
    void highlightingChanged();
    void snackBarRequested(const QString& text, bool isError, int durationMs);

private Q_SLOTS:
    void onHighlighted(quint64 requestId, const zarn::HighlightResult& result);

private:
    CodeHighlighter* highlighter();
    void refresh();
    void showPlain();

    QPointer<CodeHighlighter> m_highlighter;
    QString m_code;
    QString m_language;
    bool m_darkTheme = false;
    QString m_html;
    QColor m_foreground;
    QColor m_background;
    QString m_grammar;
    bool m_timedOut = false;
    quint64 m_inFlight = 0;
    bool m_stale = false;  // the code changed while a request was in flight
};

}  // namespace zarn
