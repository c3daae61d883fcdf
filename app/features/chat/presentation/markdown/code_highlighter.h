#pragma once

#include "highlight_theme.h"
#include "highlight_worker.h"

#include <QCache>
#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QThread;
class QTimer;

namespace zarn {

struct HighlightRun {
    QString text;
    HighlightStyle style;
    bool operator==(const HighlightRun&) const = default;
};

struct HighlightResult {
    QString grammar;       // the grammar used: "bash" for "sh"; "plaintext" for unknown names
    QList<HighlightRun> runs;
    QColor foreground;     // the theme's default text colour
    QColor background;     // the theme's ground
    bool timedOut = false; // the time limit was reached: the code is shown as plain text
    // Escaped rich text: one <pre> with a coloured <span> per styled run, ready for a rich-text view.
    QString html;
};

// Highlights code with the bundled highlight.js grammars in a JavaScript engine on a worker thread,
// so the interface never waits for it. Results are cached by language and text; a piece of code that
// takes longer than the time limit is interrupted and shown as plain text (and remembered that way,
// so a streamed reply re-rendering it does not pay again).
class CodeHighlighter : public QObject {
    Q_OBJECT

public:
    explicit CodeHighlighter(QObject* parent = nullptr);
    ~CodeHighlighter() override;

    // Ends the worker thread: interrupts what runs, waits for it and deletes the worker. Nothing is
    // highlighted afterwards. The registry's highlighter stops with the application object.
    void stop();

    static constexpr int kDefaultTimeLimitMs = 2000;
    void setTimeLimit(int milliseconds) { m_timeLimitMs = milliseconds; }
    int timeLimit() const { return m_timeLimitMs; }

    // `language` is the name as written in the fence (aliases are resolved here); `code` is
    // highlighted as given (see CodeBlockLogic::displayCode).
    QCoro::Task<HighlightResult> highlight(QString code, QString language, CodeTheme theme);

    // The same as a request and a signal, for callers that cannot await. Returns the request id that
    // `highlighted` will carry; a cached result is still delivered through the signal, later.
    quint64 requestHighlight(const QString& code, const QString& language, CodeTheme theme);

    // The cached result, if any, without starting work.
    std::optional<HighlightResult> cached(const QString& code, const QString& language, CodeTheme theme) const;

    // Every grammar the engine knows (its names, not aliases). Waits for the engine to load.
    QCoro::Task<QStringList> grammars();

    static HighlightResult styled(const QString& grammar, const QList<HighlightToken>& tokens, CodeTheme theme, bool timedOut);

Q_SIGNALS:
    void highlighted(quint64 requestId, const zarn::HighlightResult& result);

    void grammarsReady(const QStringList& grammars);

    // To the worker.
    void jobRequested(quint64 jobId, const QString& code, const QString& grammarName);
    void grammarsRequested();

private:
    struct Entry {
        QString grammar;
        QList<HighlightToken> tokens;
        bool timedOut = false;
    };
    struct Job {
        QString key;
        QString code;
        QList<quint64> requests;
        QList<CodeTheme> themes;
        QTimer* timer = nullptr;
    };

    static QString cacheKey(const QString& code, const QString& language);
    void startWorker();
    void onJobStarted(quint64 jobId);
    void onJobFinished(quint64 jobId, const QString& grammar, const QList<zarn::HighlightToken>& tokens, bool failed,
                       bool interrupted);
    void finishJob(quint64 jobId, const Entry& entry);

    QThread* m_thread = nullptr;
    HighlightWorker* m_worker = nullptr;
    int m_timeLimitMs = kDefaultTimeLimitMs;
    quint64 m_nextId = 0;
    QHash<quint64, Job> m_jobs;        // by job id
    QHash<QString, quint64> m_pending; // cache key -> running job, so equal requests share one job
    QCache<QString, Entry> m_cache;
};

}  // namespace zarn

Q_DECLARE_METATYPE(zarn::HighlightResult)
