// A second start of the real host hands its link to the running instance over the local socket and
// ends with status 0; the link reaches the backend key step only with a sign-in state issued here.
#include "core/logging/logger_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "fake_secret_store.h"
#include "features/onboarding/presentation/onboarding_notifier.h"
#include "features/onboarding/presentation/sign_in_service.h"
#include "features/onboarding/presentation/zarn_key_step.h"
#include "platform/deep_link_source.h"
#include "platform/url_launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <csignal>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zarn;
using zarn::test::FakeSecretStore;

namespace {
class RecordingLauncher : public UrlLauncher {
public:
    QList<QUrl> opened;
    bool canLaunch(const QUrl&) const override { return true; }
    bool launch(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
};
}  // namespace

class TestDeepLinkForwarding : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;

    // Starts the host as a second instance with `argument`; its exit code, or -1.
    int secondStart(const QString& argument)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZARN_DATA_DIR"), m_data.path());
        process.setProcessEnvironment(env);
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(qEnvironmentVariable("ZARN_BIN_DIR") + QStringLiteral("/zarn_app"), {argument});
        // The running instance answers from this event loop, so wait without blocking it.
        if (!finished.wait(20000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        QVERIFY(m_data.isValid());
    }

    void secondStartHandsItsLinkOver()
    {
        SingleInstanceDeepLinks primary(m_data.path(), {});
        QCOMPARE(primary.claim(), SingleInstanceDeepLinks::Role::Primary);

        SecureStorageService store;
        store.init(std::make_unique<FakeSecretStore>());
        OnboardingNotifier::Dependencies deps;
        deps.secureStorage = &store;
        OnboardingNotifier onboarding(std::move(deps));
        auto launcher = std::make_shared<RecordingLauncher>();
        SignInService signIn(&primary, launcher, QStringLiteral("https://portal.test"), &serviceLocator().get<LoggerService>());
        ZarnKeyStep step(&onboarding, &signIn);
        QSignalSpy received(&primary, &DeepLinkSource::linkReceived);
        QSignalSpy activation(&primary, &SingleInstanceDeepLinks::activationRequested);

        // A link with a state this instance never issued arrives, and changes nothing.
        QCOMPARE(secondStart(QStringLiteral("zarn-app:/auth-callback?key=forged-key-0123456789&state=guess")), 0);
        QCOMPARE(received.count(), 1);
        QVERIFY(onboarding.zarnApiKeyText().isEmpty());

        step.startSignIn();
        QCOMPARE(launcher->opened.size(), 1);
        // The portal sends the browser back to its callback address with the key appended.
        const QString callback = QUrlQuery(launcher->opened.constFirst()).queryItemValue(QStringLiteral("callback_url"), QUrl::FullyDecoded);
        const QString key = QStringLiteral("0123456789abcdef0123456789abcdef");
        QCOMPARE(secondStart(callback + QStringLiteral("&key=") + key), 0);
        QCOMPARE(received.count(), 2);
        QCOMPARE(onboarding.zarnApiKeyText(), key);

        // Without a link the running instance is asked to show itself.
        QCOMPARE(secondStart(QStringLiteral("--no-link")), 0);
        QCOMPARE(activation.count(), 1);
        QCOMPARE(received.count(), 2);
    }

    void aStaleSocketIsReplaced()
    {
        const QString key = m_data.path() + QStringLiteral("-stale");
        const QByteArray path = QFile::encodeName(SingleInstanceDeepLinks::serverNameFor(key, SingleInstanceDeepLinks::socketFolder()));
        // A socket file left by an instance that ended without closing it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::min<size_t>(path.size(), sizeof address.sun_path - 1));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFile::exists(QFile::decodeName(path)));

        SingleInstanceDeepLinks later(key, {});
        QCOMPARE(later.claim(), SingleInstanceDeepLinks::Role::Primary);
        QLocalSocket probe;
        probe.connectToServer(later.serverName());
        QVERIFY(probe.waitForConnected(2000));
    }

    // The socket lives where only this user can reach: the runtime folder when it is this user's own,
    // else an owner-only folder in the temporary folder; a folder of that name that someone else
    // made or opened up is never used.
    void theSocketFolderIsTheUsersAlone()
    {
        const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray tmpBefore = qgetenv("TMPDIR");
        QTemporaryDir runtime;
        QTemporaryDir temporary;
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
        const QString inTemporary = temporary.filePath(QStringLiteral("zarn-%1").arg(getuid()));

        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QCOMPARE(SingleInstanceDeepLinks::socketFolder(), runtime.filePath(QStringLiteral("zarn")));
        QCOMPARE(QFileInfo(runtime.filePath(QStringLiteral("zarn"))).permissions() & 0x0077, QFile::Permissions());

        // A runtime folder others may enter is passed over.
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::Permissions(0x7755)));
        QCOMPARE(SingleInstanceDeepLinks::socketFolder(), inTemporary);
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(SingleInstanceDeepLinks::socketFolder(), inTemporary);
        QCOMPARE(QFileInfo(inTemporary).permissions() & 0x0077, QFile::Permissions());

        // Opened up (as another user's folder of that name would be): not used; the start neither
        // hands on nor receives links, and says so.
        QVERIFY(QFile::setPermissions(inTemporary, QFile::Permissions(0x7777)));
        QCOMPARE(SingleInstanceDeepLinks::socketFolder(), QString());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no folder of this user's own")));
        SingleInstanceDeepLinks alone(m_data.path() + QStringLiteral("-alone"), {});
        QCOMPARE(alone.claim(), SingleInstanceDeepLinks::Role::Primary);
        QVERIFY(alone.serverName().isEmpty());

        qputenv("XDG_RUNTIME_DIR", runtimeBefore);
        if (runtimeBefore.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", tmpBefore);
        if (tmpBefore.isNull())
            qunsetenv("TMPDIR");
    }

    // A listener of another user at the socket's place gets nothing: the link (which can carry a key)
    // is not handed over, and this start runs on its own.
    void aListenerOfAnotherUserGetsNoLink()
    {
        if (getuid() != 0)
            QSKIP("needs root to run a listener as another user");
        QTemporaryDir shared;
        QVERIFY(QFile::setPermissions(shared.path(), QFile::Permissions(0x7777)));
        const QString key = m_data.path() + QStringLiteral("-taken");
        const QString socketPath = SingleInstanceDeepLinks::serverNameFor(key, shared.path());
        const QByteArray received = QFile::encodeName(shared.filePath(QStringLiteral("received")));
        const QByteArray socketFile = QFile::encodeName(socketPath);
        // The listener: a child that becomes another user, takes the socket's place and keeps what it
        // is sent (plain system calls only between fork and exit).
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketFile.constData(), std::min<size_t>(socketFile.size(), sizeof address.sun_path - 1));
        const pid_t listener = ::fork();
        QVERIFY(listener >= 0);
        if (listener == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(server, 1) != 0)
                ::_exit(3);
            const int peer = ::accept(server, nullptr, nullptr);
            char buffer[8192];
            const ssize_t got = peer >= 0 ? ::recv(peer, buffer, sizeof buffer, 0) : -1;
            const int out = ::open(received.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0 && got > 0 && ::write(out, buffer, size_t(got)) < 0)
                ::_exit(4);
            ::_exit(0);
        }
        QTRY_VERIFY(QFile::exists(socketPath));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is another user's")));
        SingleInstanceDeepLinks start(key, {QStringLiteral("zarn-app:/auth-callback?key=secret-key-0123456789")}, nullptr, shared.path());
        QCOMPARE(start.claim(), SingleInstanceDeepLinks::Role::Primary);
        // The listener saw the connection end without a byte.
        QTRY_VERIFY(QFile::exists(QFile::decodeName(received)));
        ::kill(listener, SIGKILL);
        ::waitpid(listener, nullptr, 0);
        QFile got(QFile::decodeName(received));
        QVERIFY(got.open(QIODevice::ReadOnly));
        QCOMPARE(got.readAll(), QByteArray());
    }
};

QTEST_MAIN(TestDeepLinkForwarding)
#include "test_deep_link_forwarding.moc"
