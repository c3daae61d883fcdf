// A second start of the real host hands its link to the running instance over the local socket and
// ends with status 0; the link reaches the backend key step only with a sign-in state issued here.
#include "core/logging/logger_service.h"
#include "core/services/secure_storage_service.h"
#include "fake_secret_store.h"
#include "features/onboarding/presentation/onboarding_notifier.h"
#include "features/onboarding/presentation/sign_in_service.h"
#include "features/onboarding/presentation/zarn_key_step.h"
#include "platform/deep_link_source.h"
#include "platform/url_launcher.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>
#include <cstring>
#include <sys/socket.h>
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
        LoggerService::instance().setConsoleEnabled(false);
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
        SignInService signIn(&primary, launcher, QStringLiteral("https://portal.test"), &LoggerService::instance());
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
        const QByteArray path = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + SingleInstanceDeepLinks::serverNameFor(key));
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
};

QTEST_MAIN(TestDeepLinkForwarding)
#include "test_deep_link_forwarding.moc"
