/*
 * Runs highlight.js in a JavaScript engine and turns its HTML output into plain tokens with their
 * nested classes. The engine is built on first use and kept for later jobs, but thrown away after
 * a failed or interrupted one. A job publishes its id, calls the script, clears the id and reports
 * through a signal whatever the outcome. Other threads may only ask for an interrupt, and a mutex
 * keeps the engine alive while they do so.
 */
#include "highlight_worker.h"

#include "core/logging/logger_service.h"
#include "core/services/service_locator.h"

#include <QFile>
#include <QJSEngine>
#include <QMutexLocker>

namespace zarn {

namespace {

// highlight.js looks for a browser's global `self`; console calls in it go nowhere.
const char* const kPrelude = R"js(
var console = { log: function () {}, info: function () {}, warn: function () {}, error: function () {}, debug: function () {} };
)js";

// Evaluates to an object with the two functions the worker calls. Aliases are stored in lower case
// and never replace a name already taken, so the first grammar to claim one keeps it.
// hasOwnProperty keeps a name like "constructor" from hitting an inherited member; an unknown name
// falls back to plaintext. Rethrowing errorRaised makes a grammar failure arrive in runJob() as an
// error value.
const char* const kApi = R"js(
(function () {
  hljs.configure({ hideUpgradeWarningAcceptNoSupportOrSecurityUpdates: true });
  var names = {};
  hljs.listLanguages().forEach(function (name) {
    names[name] = name;
    (hljs.getLanguage(name).aliases || []).forEach(function (alias) {
      if (!names[alias.toLowerCase()]) names[alias.toLowerCase()] = name;
    });
  });
  return {
    highlight: function (name, code) {
      var grammar = Object.prototype.hasOwnProperty.call(names, name) ? names[name] : "plaintext";
      var result = hljs.highlight(grammar, code, true);
      if (result.errorRaised) throw result.errorRaised;
      return { grammar: grammar, html: result.value };
    },
    grammars: function () { return hljs.listLanguages(); }
  };
})()
)js";

// Decodes in a single pass and never rereads its output, so "&amp;lt;" becomes "&lt;" and not "<".
QString decodeEntities(QStringView text)
{
    if (!text.contains(u'&')) {
        return text.toString();
    }
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
            continue;
        }
        const qsizetype end = text.indexOf(u';', i);
        // An ampersand with no semicolon within 8 characters is taken as literal text. The longest
        // names handled below, as in "&quot;", put the semicolon 5 characters on.
        if (end < 0 || end - i > 8) {
            out += text[i];
            continue;
        }
        const QStringView name = text.mid(i + 1, end - i - 1);
        if (name == u"amp") {
            out += u'&';
        } else if (name == u"lt") {
            out += u'<';
        } else if (name == u"gt") {
            out += u'>';
        } else if (name == u"quot") {
            out += u'"';
        } else if (name == u"#x27" || name == u"#39") {
            out += u'\'';
        } else {
            out += text.mid(i, end - i + 1);
        }
        // The loop's own increment then steps past the semicolon.
        i = end;
    }
    return out;
}

}  // namespace

// Scans from tag to tag and keeps the classes of the open spans on a stack. For <span
// class="k">if</span> x it yields "if" with [[k]] and then " x" with an empty stack. It relies on
// literal angle brackets in the code being escaped, so that each "<" opens a tag; an unclosed tag
// at the end is kept as text.
QList<HighlightToken> parseHighlightHtml(const QString& html)
{
    QList<HighlightToken> tokens;
    QList<QStringList> stack;
    auto append = [&](QStringView raw) {
        if (raw.isEmpty()) {
            return;
        }
        const QString text = decodeEntities(raw);
        if (!tokens.isEmpty() && tokens.last().classes == stack) {
            tokens.last().text += text;
        } else {
            tokens.append({text, stack});
        }
    };
    const QStringView view(html);
    qsizetype i = 0;
    while (i < view.size()) {
        const qsizetype tag = view.indexOf(u'<', i);
        if (tag < 0) {
            append(view.mid(i));
            break;
        }
        append(view.mid(i, tag - i));
        const qsizetype close = view.indexOf(u'>', tag);
        if (close < 0) {
            append(view.mid(tag));
            break;
        }
        const QStringView inside = view.mid(tag + 1, close - tag - 1);
        if (inside.startsWith(u'/')) {
            if (!stack.isEmpty()) {
                stack.removeLast();
            }
        } else {
            QStringList classes;
            const qsizetype start = inside.indexOf(u"class=\"");
            if (start >= 0) {
                const qsizetype valueStart = start + 7;
                const qsizetype valueEnd = inside.indexOf(u'"', valueStart);
                classes = inside.mid(valueStart, valueEnd < 0 ? -1 : valueEnd - valueStart)
                              .toString()
                              .split(u' ', Qt::SkipEmptyParts);
            }
            // A tag without classes still pushes an empty list, because its closing tag will pop
            // one entry.
            stack.append(classes);
        }
        i = close + 1;
    }
    return tokens;
}

HighlightWorker::HighlightWorker(QObject* parent)
    : QObject(parent)
{
}

HighlightWorker::~HighlightWorker()
{
    dropEngine();
}

void HighlightWorker::interrupt(quint64 jobId)
{
    // The worker replaces or destroys the engine only under this lock, so the pointer stays valid
    // during the call. A request for a job that is no longer current does nothing.
    QMutexLocker lock(&m_engineMutex);
    if (m_engine && m_currentJob.load() == jobId) {
        m_engine->setInterrupted(true);
    }
}

void HighlightWorker::interruptAll()
{
    QMutexLocker lock(&m_engineMutex);
    // An id of 0 means that no job runs, so callers must number their jobs from 1.
    if (m_engine && m_currentJob.load() != 0) {
        m_engine->setInterrupted(true);
    }
}

// Loads the engine on the first call and reports whether it can be used. A failed load is
// remembered, so later jobs fail at once instead of reading and logging again.
bool HighlightWorker::ensureEngine()
{
    if (m_engine) {
        return true;
    }
    if (m_loadFailed) {
        return false;
    }
    QFile file(QStringLiteral(":/highlight/highlight.min.js"));
    if (!file.open(QIODevice::ReadOnly)) {
        serviceLocator().get<LoggerService>().error(QStringLiteral("Code highlighting unavailable: highlight.js is missing"));
        m_loadFailed = true;
        return false;
    }
    auto engine = std::make_unique<QJSEngine>();
    engine->globalObject().setProperty(QStringLiteral("self"), engine->globalObject());
    engine->evaluate(QString::fromUtf8(kPrelude));
    const QJSValue loaded = engine->evaluate(QString::fromUtf8(file.readAll()), QStringLiteral("highlight.min.js"));
    if (!loaded.isError()) {
        // Each extra grammar registers inside its own guard: one that fails leaves the others.
        QFile extra(QStringLiteral(":/highlight/extra_grammars.js"));
        if (extra.open(QIODevice::ReadOnly)) {
            engine->evaluate(QString::fromUtf8(extra.readAll()), QStringLiteral("extra_grammars.js"));
        }
    }
    // A load error is passed on as the API value, so the one check below covers both the library
    // and the wrapper.
    QJSValue api = loaded.isError() ? loaded : engine->evaluate(QString::fromUtf8(kApi));
    if (api.isError()) {
        serviceLocator().get<LoggerService>().error(QStringLiteral("Code highlighting unavailable: highlight.js failed to load"),
                                        api.toString());
        m_loadFailed = true;
        return false;
    }
    // The slow loading works on a local engine without the lock; only the handover is guarded, so
    // interrupt() never waits for a load.
    QMutexLocker lock(&m_engineMutex);
    m_engine = std::move(engine);
    m_api = api;
    return true;
}

void HighlightWorker::dropEngine()
{
    // The API object belongs to the engine and is released before it.
    m_api = QJSValue();
    QMutexLocker lock(&m_engineMutex);
    m_engine.reset();
}

void HighlightWorker::runJob(quint64 jobId, const QString& code, const QString& grammarName)
{
    if (!ensureEngine()) {
        // Here jobFinished comes without a preceding jobStarted, so receivers must not count on
        // the pair.
        Q_EMIT jobFinished(jobId, QStringLiteral("plaintext"), {}, true, false);
        return;
    }
    // The id is set before the signal, so whoever reacts to jobStarted can already interrupt this
    // job.
    m_currentJob = jobId;
    Q_EMIT jobStarted(jobId);
    const QJSValue result = m_api.property(QStringLiteral("highlight")).call({QJSValue(grammarName), QJSValue(code)});
    m_currentJob = 0;
    // Has to be read before dropEngine() destroys the engine. An interrupt that lands just after
    // the script returned still counts, and the result is discarded.
    const bool interrupted = m_engine->isInterrupted();
    if (interrupted || result.isError() || !result.isObject()) {
        // An interrupted engine may hold half-built grammar state: start a fresh one next time.
        dropEngine();
        Q_EMIT jobFinished(jobId, QStringLiteral("plaintext"), {}, true, interrupted);
        return;
    }
    Q_EMIT jobFinished(jobId, result.property(QStringLiteral("grammar")).toString(),
                       parseHighlightHtml(result.property(QStringLiteral("html")).toString()), false, false);
}

void HighlightWorker::listGrammars()
{
    QStringList names;
    if (ensureEngine()) {
        const QJSValue list = m_api.property(QStringLiteral("grammars")).call();
        const int length = list.property(QStringLiteral("length")).toInt();
        for (int i = 0; i < length; ++i) {
            names.append(list.property(static_cast<quint32>(i)).toString());
        }
    }
    // The signal is sent even when the engine cannot load, with an empty list, so a waiting
    // receiver gets an answer.
    Q_EMIT grammarsListed(names);
}

}  // namespace zarn
