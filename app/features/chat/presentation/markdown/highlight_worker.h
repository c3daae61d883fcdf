#pragma once

#include <QJSValue>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class QJSEngine;

namespace zarn {

// One highlighted piece of code: a token's text and the classes of the spans it sits in (outermost first).
struct HighlightToken {
    QString text;
    QList<QStringList> classes;
    bool operator==(const HighlightToken&) const = default;
};

// Reads highlight.js's span output back into tokens (entities decoded, adjacent equal tokens merged).
QList<HighlightToken> parseHighlightHtml(const QString& html);

// Lives on the highlighter's thread and owns its JavaScript engine with highlight.js loaded.
class HighlightWorker : public QObject {
    Q_OBJECT

public:
    explicit HighlightWorker(QObject* parent = nullptr);
    ~HighlightWorker() override;

    // Thread-safe: stops the running job if it is still `jobId`.
    void interrupt(quint64 jobId);
    // Thread-safe: stops whatever job is running (shutting down).
    void interruptAll();

public Q_SLOTS:
    void runJob(quint64 jobId, const QString& code, const QString& grammarName);
    void listGrammars();

Q_SIGNALS:
    void jobStarted(quint64 jobId);
    // `failed` when the job was interrupted or threw: the tokens are then empty.
    void jobFinished(quint64 jobId, const QString& grammar, const QList<zarn::HighlightToken>& tokens, bool failed,
                     bool interrupted);
    void grammarsListed(const QStringList& grammars);

private:
    bool ensureEngine();
    void dropEngine();

    QMutex m_engineMutex;  // guards m_engine against interrupt() from another thread
    std::unique_ptr<QJSEngine> m_engine;
    QJSValue m_api;
    bool m_loadFailed = false;
    std::atomic<quint64> m_currentJob{0};
};

}  // namespace zarn

Q_DECLARE_METATYPE(zarn::HighlightToken)
