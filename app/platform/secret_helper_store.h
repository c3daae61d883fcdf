#pragma once

#include "secret_store.h"

#include <QByteArray>
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

class QObject;
class QProcess;
class QTimer;

namespace zarn {

// How long SecretHelperStore waits.
struct SecretHelperTiming {
    // No request for this long ends the helper; the next request starts a new one.
    std::chrono::milliseconds idleStop{3000};
    // A request unanswered for this long fails and the helper is stopped. Generous: unlocking a
    // keyring can ask the user for a password.
    std::chrono::milliseconds answerLimit{120000};
};

// The secure store through zarn_secret_helper, a small program beside the application that makes the
// Secret Service calls (Linux). The helper starts with the first request, or earlier with start(),
// answers requests in their order, and is ended once no request has come for a while: the
// application's own process never loads libsecret, GIO, GObject and libgcrypt. Entries are those
// that QtKeychain keeps, so KeychainSecretStore reads what this store writes and the other way round.
class SecretHelperStore : public SecretStore {
public:
    using Timing = SecretHelperTiming;

    explicit SecretHelperStore(QString program, QString serviceName = QStringLiteral("ZARN"), Timing timing = {});
    ~SecretHelperStore() override;
    SecretHelperStore(const SecretHelperStore&) = delete;
    SecretHelperStore& operator=(const SecretHelperStore&) = delete;

    // Starts the helper now, so that its libraries load and its Secret Service session opens while
    // the application does other work.
    void start();
    bool isRunning() const;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    struct Request;

private:
    QCoro::Task<QByteArray> ask(QByteArrayList fields);
    // Moves the helper's complete answer lines to the requests they answer; false for an answer to
    // no request.
    bool collectAnswers(std::vector<std::shared_ptr<Request>>& settled);
    void takeOutput();
    void helperEnded(QProcess* process, SecretStoreError error);
    void failWaiting(const SecretStoreError& error);
    void retire(QProcess* process, bool kill);
    void armTimers();
    // Ends every helper (bounded: a helper that does not end on its input's end is killed).
    void stopHelpers();

    QString m_program;
    QString m_serviceName;
    Timing m_timing;
    // Parent of the helper processes and timers, and context of their connections.
    std::unique_ptr<QObject> m_context;
    QProcess* m_process = nullptr;
    QTimer* m_idleTimer = nullptr;
    QTimer* m_answerTimer = nullptr;
    QByteArray m_output;
    // Set once the application quits: no helper starts after that.
    bool m_closed = false;
    // Requests sent to the running helper and not yet answered, oldest first.
    std::deque<std::shared_ptr<Request>> m_waiting;
};

}  // namespace zarn
