#include "secret_helper_store.h"

#include "core/startup/startup_trace.h"

#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <QTimer>
#include <coroutine>
#include <utility>
#include <vector>

namespace zarn {

struct SecretHelperStore::Request {
    std::optional<QByteArray> answer;
    std::optional<SecretStoreError> error;
    std::coroutine_handle<> waiter;

    bool settled() const { return answer || error; }
    void resume()
    {
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};

namespace {

// How long an idle helper gets to end on its own once its input is closed.
constexpr int kEndMs = 5000;

// Suspends a request until its answer or error is in. It holds a plain pointer (the request's
// coroutine keeps the request alive): GCC 12 can destroy a co_await operand's temporaries twice.
struct Settled {
    SecretHelperStore::Request* request;
    bool await_ready() const noexcept { return request->settled(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { request->waiter = handle; }
    void await_resume() const noexcept {}
};

QString fromField(const QByteArray& field) { return QString::fromUtf8(QByteArray::fromBase64(field)); }

// What an "error" answer says, as the store's error.
SecretStoreError toError(const QByteArrayList& fields)
{
    const QString detail = fields.size() > 2 ? fromField(fields[2]) : QString();
    if (fields.value(1) == "denied")
        return SecretStoreError(SecretStoreError::Kind::AccessDenied,
                                QStringLiteral("the secure store refused access (%1)").arg(detail));
    return SecretStoreError::fromDetail(detail);
}

// Throws what an answer other than the one expected means: the helper's error, or an answer that
// makes no sense.
[[noreturn]] void throwForAnswer(const QByteArray& answer)
{
    const QByteArrayList fields = answer.split(' ');
    if (fields[0] == "error")
        throw toError(fields);
    throw SecretStoreError(SecretStoreError::Kind::Failed,
                           QStringLiteral("the secure store's helper gave an unexpected answer (%1)")
                               .arg(QString::fromUtf8(answer.left(40))));
}

// What requests fail with once the application quits.
SecretStoreError applicationClosing()
{
    return SecretStoreError(SecretStoreError::Kind::Failed, QStringLiteral("the application is closing"));
}

}  // namespace

SecretHelperStore::SecretHelperStore(QString program, QString serviceName, Timing timing)
    : m_program(std::move(program)), m_serviceName(std::move(serviceName)), m_timing(timing),
      m_context(std::make_unique<QObject>())
{
    m_idleTimer = new QTimer(m_context.get());
    m_idleTimer->setSingleShot(true);
    m_idleTimer->setInterval(m_timing.idleStop);
    QObject::connect(m_idleTimer, &QTimer::timeout, m_context.get(), [this] {
        if (m_process && m_waiting.empty())
            retire(m_process, false);
    });
    m_answerTimer = new QTimer(m_context.get());
    m_answerTimer->setSingleShot(true);
    m_answerTimer->setInterval(m_timing.answerLimit);
    QObject::connect(m_answerTimer, &QTimer::timeout, m_context.get(), [this] {
        if (!m_process)
            return;
        QProcess* process = m_process;
        retire(process, true);
        failWaiting(SecretStoreError(SecretStoreError::Kind::Unavailable,
                                     QStringLiteral("the secure store did not answer within %1 seconds")
                                         .arg(m_timing.answerLimit.count() / 1000)));
    });
    // No helper outlives the application, whenever this store is destroyed.
    if (QCoreApplication::instance())
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, m_context.get(), [this] {
            // The application still runs: the requests under way fail in words, and requests made
            // while it comes down fail at once instead of starting another helper.
            m_closed = true;
            stopHelpers();
            failWaiting(applicationClosing());
        });
}

SecretHelperStore::~SecretHelperStore()
{
    stopHelpers();
    // Requests still waiting are dropped, not failed: nothing may run on from the store's
    // destruction (for the application's store, that is after everything else has ended).
    m_waiting.clear();
}

bool SecretHelperStore::isRunning() const { return m_process != nullptr; }

void SecretHelperStore::start()
{
    if (m_process || m_closed)
        return;
    auto* process = new QProcess(m_context.get());
    process->setProgram(m_program);
    // Its own messages (never a value) go where the application's go.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(process, &QProcess::readyReadStandardOutput, m_context.get(), [this, process] {
        if (process == m_process)
            takeOutput();
    });
    QObject::connect(process, &QProcess::finished, m_context.get(), [this, process](int code, QProcess::ExitStatus status) {
        const QString how = status == QProcess::CrashExit ? QStringLiteral("it crashed")
                                                          : QStringLiteral("exit status %1").arg(code);
        helperEnded(process, SecretStoreError(SecretStoreError::Kind::Failed,
                                              QStringLiteral("the secure store's helper stopped (%1)").arg(how)));
    });
    QObject::connect(process, &QProcess::errorOccurred, m_context.get(), [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            helperEnded(process, SecretStoreError(SecretStoreError::Kind::Unavailable,
                                                  QStringLiteral("the secure store's helper could not start (%1)")
                                                      .arg(process->errorString())));
    });
    m_process = process;
    m_output.clear();
    process->start(QIODevice::ReadWrite);
    StartupTrace::mark("secure-store-helper-started");
    armTimers();
}

QCoro::Task<QByteArray> SecretHelperStore::ask(QByteArrayList fields)
{
    if (m_closed)
        throw applicationClosing();
    start();
    auto request = std::make_shared<Request>();
    if (!m_process) {
        // It failed to start on the spot.
        throw SecretStoreError(SecretStoreError::Kind::Unavailable, QStringLiteral("the secure store's helper could not start"));
    }
    QByteArray line = fields.takeFirst();
    for (const QByteArray& field : std::as_const(fields))
        line += ' ' + field.toBase64();
    line += '\n';
    m_waiting.push_back(request);
    m_process->write(line);
    armTimers();
    co_await Settled{request.get()};
    if (request->error)
        throw *request->error;
    co_return *request->answer;
}

bool SecretHelperStore::collectAnswers(std::vector<std::shared_ptr<Request>>& settled)
{
    m_output += m_process->readAllStandardOutput();
    qsizetype end = 0;
    while ((end = m_output.indexOf('\n')) >= 0) {
        const QByteArray line = m_output.left(end);
        m_output.remove(0, end + 1);
        // An answer to nothing: the helper cannot be trusted with the next request.
        if (m_waiting.empty())
            return false;
        settled.push_back(m_waiting.front());
        m_waiting.pop_front();
        settled.back()->answer = line;
    }
    return true;
}

void SecretHelperStore::takeOutput()
{
    StartupTrace::mark("secure-store-answer");
    std::vector<std::shared_ptr<Request>> settled;
    if (!collectAnswers(settled))
        retire(m_process, true);
    armTimers();
    // Last: a resumed caller may make the next request at once.
    for (const auto& request : settled)
        request->resume();
}

void SecretHelperStore::helperEnded(QProcess* process, SecretStoreError error)
{
    if (process != m_process) {
        if (process->state() == QProcess::NotRunning)
            process->deleteLater();
        return;
    }
    // Answers written just before its end still count; the requests left fail. Nobody resumes
    // before this helper is let go, so a request made on resumption gets a helper of its own.
    std::vector<std::shared_ptr<Request>> settled;
    collectAnswers(settled);
    for (const auto& request : m_waiting)
        request->error = error;
    settled.insert(settled.end(), m_waiting.begin(), m_waiting.end());
    m_waiting.clear();
    retire(process, false);
    armTimers();
    for (const auto& request : settled)
        request->resume();
}

void SecretHelperStore::failWaiting(const SecretStoreError& error)
{
    std::deque<std::shared_ptr<Request>> waiting;
    waiting.swap(m_waiting);
    armTimers();
    for (const auto& request : waiting)
        request->error = error;
    for (const auto& request : waiting)
        request->resume();
}

void SecretHelperStore::retire(QProcess* process, bool kill)
{
    if (process == m_process) {
        m_process = nullptr;
        m_output.clear();
    }
    QObject::disconnect(process, nullptr, m_context.get(), nullptr);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    if (kill) {
        process->kill();
        return;
    }
    // The end of its input ends the helper; one that hangs is killed.
    process->closeWriteChannel();
    QTimer::singleShot(kEndMs, process, [process] { process->kill(); });
}

void SecretHelperStore::armTimers()
{
    if (!m_process) {
        m_idleTimer->stop();
        m_answerTimer->stop();
    } else if (m_waiting.empty()) {
        m_answerTimer->stop();
        m_idleTimer->start();
    } else {
        m_idleTimer->stop();
        if (!m_answerTimer->isActive())
            m_answerTimer->start();
    }
}

void SecretHelperStore::stopHelpers()
{
    m_process = nullptr;
    m_output.clear();
    m_idleTimer->stop();
    m_answerTimer->stop();
    for (QProcess* process : m_context->findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        QObject::disconnect(process, nullptr, m_context.get(), nullptr);
        if (process->state() != QProcess::NotRunning) {
            process->closeWriteChannel();
            if (!process->waitForFinished(500)) {
                process->kill();
                process->waitForFinished(1000);
            }
        }
        delete process;
    }
}

QCoro::Task<std::optional<QString>> SecretHelperStore::read(QString key)
{
    // A local: GCC 12 cannot build a braced list inside a co_await.
    QByteArrayList request{QByteArray("read"), m_serviceName.toUtf8(), key.toUtf8()};
    const QByteArray answer = co_await ask(std::move(request));
    const QByteArrayList fields = answer.split(' ');
    if (fields[0] == "value" && fields.size() == 2)
        co_return fromField(fields[1]);
    if (answer != "none")
        throwForAnswer(answer);
    co_return std::nullopt;
}

QCoro::Task<> SecretHelperStore::write(QString key, QString value)
{
    QByteArrayList request{QByteArray("write"), m_serviceName.toUtf8(), key.toUtf8(), value.toUtf8()};
    const QByteArray answer = co_await ask(std::move(request));
    if (answer != "done")
        throwForAnswer(answer);
}

QCoro::Task<> SecretHelperStore::remove(QString key)
{
    // A local: GCC 12 cannot build a braced list inside a co_await.
    QByteArrayList request{QByteArray("remove"), m_serviceName.toUtf8(), key.toUtf8()};
    const QByteArray answer = co_await ask(std::move(request));
    if (answer != "done")
        throwForAnswer(answer);
}

}  // namespace zarn
