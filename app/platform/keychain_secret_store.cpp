/*
 * Runs one QtKeychain job per operation and turns its callback style into coroutines. Each
 * operation builds a job with makeJob(), waits for it in run(), then reads the job's error and
 * result. The job must therefore outlive its finished signal, so the coroutine owns it rather than
 * QtKeychain. Failures are thrown as SecretStoreError through toError(), except that a missing
 * entry is a normal outcome for read() and remove().
 */
#include "keychain_secret_store.h"

#include <QCoroSignal>
#include <QLibrary>
#include <memory>
#include <qt6keychain/keychain.h>

namespace zarn {

namespace {

// The coroutine may be resumed from inside the job's own finished signal. Deleting the job
// directly there would destroy an object still emitting, so deletion waits for the event loop.
struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

template <typename JobType>
std::unique_ptr<JobType, JobDeleter> makeJob(const QString& service, const QString& key)
{
    std::unique_ptr<JobType, JobDeleter> job(new JobType(service));
    // With auto-delete on, the job would also delete itself after finishing, while the unique_ptr
    // still owns it and the caller still has to read it.
    job->setAutoDelete(false);
    // Secrets go to an encrypted store or nowhere.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// What went wrong, in words that tell the user what to do about it.
SecretStoreError toError(const QKeychain::Job& job)
{
    const QString detail = job.errorString();
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return SecretStoreError(SecretStoreError::Kind::Unavailable,
                                QStringLiteral("no secure store is available (%1)").arg(detail));
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return SecretStoreError(SecretStoreError::Kind::AccessDenied,
                                QStringLiteral("the secure store refused access (%1)").arg(detail));
    default:
        break;
    }
    return SecretStoreError::fromDetail(detail);
}

// Starts the job and waits for its end, also when it ends inside start().
QCoro::Task<> run(QKeychain::Job* job)
{
    // The flag is connected before start(), so an end inside start() is seen and the wait is
    // skipped; waiting then would not end. The lambda refers to this local, so it is disconnected
    // before the frame goes away.
    bool finished = false;
    const auto connection = QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
    job->start();
    if (!finished)
        co_await qCoro(job, &QKeychain::Job::finished);
    QObject::disconnect(connection);
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(QString serviceName) : m_serviceName(std::move(serviceName)) {}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_serviceName, key);
    co_await run(job.get());
    // A missing entry gives no value, which callers can tell apart from a stored empty string.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw toError(*job);
    co_return job->textData();
}

QCoro::Task<> KeychainSecretStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_serviceName, key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        throw toError(*job);
}

QCoro::Task<> KeychainSecretStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_serviceName, key);
    co_await run(job.get());
    // Removing an entry that does not exist counts as success, so remove() can be repeated.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw toError(*job);
}

void KeychainSecretStore::preloadBackend()
{
#if defined(Q_OS_LINUX)
    // The name and version QtKeychain asks for; a loaded library stays loaded for the process.
    QLibrary library(QStringLiteral("secret-1"), 0);
    // The result is not examined, so a failed load is not reported to the caller.
    library.load();
#endif
}

}  // namespace zarn
