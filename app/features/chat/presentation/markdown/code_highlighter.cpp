/*
 * Turns code into coloured rich text, with the tokenising done by a worker on its own thread. A
 * request is answered from the cache, joins a running job for the same text and grammar, or starts
 * a job through a queued signal. The worker's answer and the time limit both end in finishJob(),
 * which caches the tokens and answers each waiting request. The cache holds tokens rather than
 * html, so styled() can colour one entry for any theme. The job tables and the cache are used on
 * this object's side only; the worker reports back through queued signals.
 */
#include "code_highlighter.h"

#include "code_block_logic.h"

#include <QCoroSignal>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

namespace zarn {

namespace {

// Roughly the characters of code kept highlighted (tokens cost about as much again).
constexpr int kCacheCost = 4'000'000;

QString colorName(const QColor& color)
{
    return color.name(QColor::HexRgb);
}

QLoggingCategory::CategoryFilter previousFilter = nullptr;

// The script engine's compiler lints highlight.js ("used before its declaration") on every load;
// those notes are about a third-party script and say nothing about this application.
void quietScriptCompiler(QLoggingCategory* category)
{
    // Still null while installFilter() runs, since Qt passes the existing categories to the new
    // filter before it returns the old one. The old filter goes first, so that the setting below
    // has the last word.
    if (previousFilter) {
        previousFilter(category);
    }
    if (qstrcmp(category->categoryName(), "qt.qml.compiler") == 0) {
        category->setEnabled(QtWarningMsg, false);
    }
}

}  // namespace

CodeHighlighter::CodeHighlighter(QObject* parent)
    : QObject(parent)
    , m_cache(kCacheCost)
{
    // Queued signals copy their arguments between threads, which needs these types registered.
    qRegisterMetaType<zarn::HighlightResult>();
    qRegisterMetaType<zarn::HighlightToken>();
    qRegisterMetaType<QList<zarn::HighlightToken>>();
    // Once per process, however many highlighters exist: a second installation would return this
    // same filter as the previous one, and it would call itself without end.
    static const bool filtered = [] {
        previousFilter = QLoggingCategory::installFilter(quietScriptCompiler);
        return true;
    }();
    Q_UNUSED(filtered);
    startWorker();
}

CodeHighlighter::~CodeHighlighter() { stop(); }

// May be called more than once: the destructor calls it again after an explicit stop and finds no
// worker.
void CodeHighlighter::stop()
{
    if (!m_worker) {
        return;
    }
    // Comes before the wait: quit() takes effect only when the thread is back in its event loop,
    // so a long script would hold up wait().
    m_worker->interruptAll();
    m_thread->quit();
    m_thread->wait();
    // The thread has ended, so nothing runs the worker any more: deleted here, with its script engine.
    // A deleteLater from the thread's end was never carried out when this goes with the application.
    delete m_worker;
    m_worker = nullptr;
}

void CodeHighlighter::startWorker()
{
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("CodeHighlighter"));
    // Has no parent, because an object with a parent cannot be moved to another thread; stop()
    // deletes it.
    m_worker = new HighlightWorker();
    m_worker->moveToThread(m_thread);
    connect(this, &CodeHighlighter::jobRequested, m_worker, &HighlightWorker::runJob, Qt::QueuedConnection);
    connect(this, &CodeHighlighter::grammarsRequested, m_worker, &HighlightWorker::listGrammars, Qt::QueuedConnection);
    connect(m_worker, &HighlightWorker::jobStarted, this, &CodeHighlighter::onJobStarted, Qt::QueuedConnection);
    connect(m_worker, &HighlightWorker::jobFinished, this, &CodeHighlighter::onJobFinished, Qt::QueuedConnection);
    connect(m_worker, &HighlightWorker::grammarsListed, this, &CodeHighlighter::grammarsReady, Qt::QueuedConnection);
    m_thread->start(QThread::LowPriority);
}

QString CodeHighlighter::cacheKey(const QString& code, const QString& grammarName)
{
    // The null character keeps the two parts apart: without it, grammar "c" with code "sharp" and
    // grammar "csharp" with empty code would share the key "csharp".
    return grammarName + QChar(u'\0') + code;
}

std::optional<HighlightResult> CodeHighlighter::cached(const QString& code, const QString& language, CodeTheme theme) const
{
    const Entry* entry = m_cache.object(cacheKey(code, CodeBlockLogic::highlightLanguage(language)));
    if (!entry) {
        return std::nullopt;
    }
    return styled(entry->grammar, entry->tokens, theme, entry->timedOut);
}

quint64 CodeHighlighter::requestHighlight(const QString& code, const QString& language, CodeTheme theme)
{
    // Ids start at 1, which leaves 0 free to mean "no request".
    const quint64 requestId = ++m_nextId;
    const QString grammarName = CodeBlockLogic::highlightLanguage(language);
    const QString key = cacheKey(code, grammarName);
    if (const Entry* entry = m_cache.object(key)) {
        const HighlightResult result = styled(entry->grammar, entry->tokens, theme, entry->timedOut);
        // Sent from the event loop, so the caller has the id before the signal comes. The lambda
        // holds its own copy of the result, as the cache may have dropped the entry by then.
        QTimer::singleShot(0, this, [this, requestId, result] { Q_EMIT highlighted(requestId, result); });
        return requestId;
    }
    // The same code is already being worked on: this request only joins the job. `requests` and
    // `themes` run in parallel, so two cards in different themes share one job and each gets its
    // own colours.
    if (const auto running = m_pending.constFind(key); running != m_pending.cend()) {
        Job& job = m_jobs[*running];
        job.requests.append(requestId);
        job.themes.append(theme);
        return requestId;
    }
    Job job;
    job.key = key;
    job.code = code;
    job.requests = {requestId};
    job.themes = {theme};
    // The first request's id also serves as the job's id.
    m_jobs.insert(requestId, job);
    m_pending.insert(key, requestId);
    Q_EMIT jobRequested(requestId, code, grammarName);
    return requestId;
}

QCoro::Task<HighlightResult> CodeHighlighter::highlight(QString code, QString language, CodeTheme theme)
{
    if (auto hit = cached(code, language, theme)) {
        co_return *hit;
    }
    const quint64 requestId = requestHighlight(code, language, theme);
    // `highlighted` carries the answers for all callers, so wait on until this request's own id
    // comes by.
    while (true) {
        auto [id, result] = co_await qCoro(this, &CodeHighlighter::highlighted);
        if (id == requestId) {
            co_return result;
        }
    }
}

QCoro::Task<QStringList> CodeHighlighter::grammars()
{
    Q_EMIT grammarsRequested();
    const QStringList names = co_await qCoro(this, &CodeHighlighter::grammarsReady);
    co_return names;
}

void CodeHighlighter::onJobStarted(quint64 jobId)
{
    auto job = m_jobs.find(jobId);
    if (job == m_jobs.end()) {
        return;
    }
    // The clock starts when the engine starts on this code, not while it waits behind other code.
    job->timer = new QTimer(this);
    job->timer->setSingleShot(true);
    connect(job->timer, &QTimer::timeout, this, [this, jobId] {
        // Looked up afresh, because the hash may have changed since the timer was started.
        auto timedOut = m_jobs.find(jobId);
        if (timedOut == m_jobs.end()) {
            return;
        }
        if (m_worker) {
            m_worker->interrupt(jobId);
        }
        // Answers at once instead of waiting for the engine to give up; the worker's later report
        // finds no job and is ignored.
        finishJob(jobId, Entry{QStringLiteral("plaintext"), {{timedOut->code, {}}}, true});
    });
    job->timer->start(m_timeLimitMs);
}

void CodeHighlighter::onJobFinished(quint64 jobId, const QString& grammar, const QList<HighlightToken>& tokens,
                                    bool failed, bool interrupted)
{
    auto job = m_jobs.find(jobId);
    if (job == m_jobs.end()) {
        return;  // already answered as plain text at the time limit
    }
    if (failed) {
        // A failure is cached as plain text too, so the same code is not tried again while the
        // entry lasts. Only an interrupted run counts as timed out.
        finishJob(jobId, Entry{QStringLiteral("plaintext"), {{job->code, {}}}, interrupted});
        return;
    }
    finishJob(jobId, Entry{grammar, tokens, false});
}

void CodeHighlighter::finishJob(quint64 jobId, const Entry& entry)
{
    // Taken out of both tables before anything is emitted: a listener may request more code right
    // away, and must neither disturb this job nor join one that has ended.
    const Job job = m_jobs.take(jobId);
    m_pending.remove(job.key);
    if (job.timer) {
        job.timer->stop();
        // Not deleted directly, since this can run inside the timer's own timeout signal.
        job.timer->deleteLater();
    }
    // The cache takes ownership. The added 1 gives empty code a cost too, and the cap matters
    // because QCache refuses an object dearer than its whole limit: 5,000,000 characters are
    // entered as 4,000,000.
    m_cache.insert(job.key, new Entry(entry), static_cast<int>(std::min<qsizetype>(job.code.size() + 1, kCacheCost)));
    for (int i = 0; i < job.requests.size(); ++i) {
        Q_EMIT highlighted(job.requests[i], styled(entry.grammar, entry.tokens, job.themes[i], entry.timedOut));
    }
}

HighlightResult CodeHighlighter::styled(const QString& grammar, const QList<HighlightToken>& tokens, CodeTheme which,
                                        bool timedOut)
{
    const HighlightTheme& theme = HighlightTheme::get(which);
    HighlightResult result;
    result.grammar = grammar;
    result.timedOut = timedOut;
    result.foreground = theme.foreground();
    result.background = theme.background();
    const HighlightStyle plain{theme.foreground(), std::nullopt, false, false, false};
    for (const HighlightToken& token : tokens) {
        const HighlightStyle style = token.classes.isEmpty() ? plain : theme.styleFor(token.classes);
        // Neighbours of equal style become one run, which keeps the html short. A token with
        // classes that the theme draws like default text merges with plain text too.
        if (!result.runs.isEmpty() && result.runs.last().style == style) {
            result.runs.last().text += token.text;
        } else {
            result.runs.append({token.text, style});
        }
    }
    QString html = QStringLiteral("<pre style=\"color:%1\">").arg(colorName(result.foreground));
    for (const HighlightRun& run : result.runs) {
        // Escaped before it goes between the tags, so that "a<b" in the code is shown and not read
        // as markup.
        const QString text = run.text.toHtmlEscaped();
        if (run.style == plain) {
            html += text;
            continue;
        }
        QString css = QStringLiteral("color:%1").arg(colorName(run.style.color));
        if (run.style.background) {
            css += QStringLiteral(";background-color:%1").arg(colorName(*run.style.background));
        }
        if (run.style.bold) {
            css += QStringLiteral(";font-weight:bold");
        }
        if (run.style.italic) {
            css += QStringLiteral(";font-style:italic");
        }
        if (run.style.underline) {
            css += QStringLiteral(";text-decoration:underline");
        }
        html += QStringLiteral("<span style=\"") + css + QStringLiteral("\">") + text + QStringLiteral("</span>");
    }
    html += QStringLiteral("</pre>");
    // Rich text drops a newline right after <pre> and the last one before </pre>: double them so the
    // shown text is the code exactly.
    QString code;
    for (const HighlightRun& run : result.runs) {
        code += run.text;
    }
    if (code.startsWith(u'\n')) {
        // The first ">" closes the opening <pre>, so the extra newline lands before any span.
        html.insert(html.indexOf(u'>') + 1, u'\n');
    }
    if (code.endsWith(u'\n')) {
        // 6 is the length of "</pre>". For the code "\n" both cases apply: the html holds three
        // newlines, of which one is shown.
        html.insert(html.size() - 6, u'\n');
    }
    result.html = html;
    return result;
}

}  // namespace zarn
