// The onboarding state holder over an in-memory secret store, the browser sign-in's address and its
// callback check, and the program arguments' link handling.
#include "await_task.h"
#include "core/logging/logger_service.h"
#include "core/services/secure_storage_service.h"
#include "fake_secret_store.h"
#include "features/onboarding/domain/sign_in_link.h"
#include "features/onboarding/presentation/gemini_key_step.h"
#include "features/onboarding/presentation/onboarding_notifier.h"
#include "features/onboarding/presentation/sign_in_service.h"
#include "features/onboarding/presentation/zarn_key_step.h"
#include "log_capture.h"
#include "platform/deep_link_source.h"
#include "platform/url_launcher.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QTest>

using namespace zarn;
using zarn::test::FakeSecretStore;
using zarn::test::LogCapture;
using zarn::test::awaitTask;

namespace {

class RecordingLauncher : public UrlLauncher {
public:
    bool can = true;
    QList<QUrl> opened;
    bool canLaunch(const QUrl&) const override { return can; }
    bool launch(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
};

class StaticLinks : public DeepLinkSource {
public:
    std::optional<QUrl> start;
    std::optional<QUrl> initialLink() const override { return start; }
    void send(const QUrl& link) { Q_EMIT linkReceived(link); }
};

const QString kKey20 = QStringLiteral("k-0123456789abcdefgh");

}  // namespace

class TestOnboarding : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeSecretStore::Contents> m_secrets;
    std::unique_ptr<SecureStorageService> m_store;
    int m_reinitCalls = 0;
    bool m_reinitFails = false;

    std::unique_ptr<OnboardingNotifier> makeNotifier()
    {
        OnboardingNotifier::Dependencies deps;
        deps.secureStorage = m_store.get();
        deps.reinitializeServers = [this]() -> QCoro::Task<> {
            ++m_reinitCalls;
            // Connecting servers takes a while.
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            if (m_reinitFails)
                throw std::runtime_error("remote server unreachable");
            co_return;
        };
        return std::make_unique<OnboardingNotifier>(std::move(deps));
    }

private Q_SLOTS:
    void initTestCase() { LoggerService::instance().setConsoleEnabled(false); }

    void init()
    {
        m_secrets = std::make_shared<FakeSecretStore::Contents>();
        m_store = std::make_unique<SecureStorageService>();
        m_store->init(std::make_unique<FakeSecretStore>(m_secrets));
        m_reinitCalls = 0;
        m_reinitFails = false;
    }

    void copyWithClearsTheMessageUnlessGiven()
    {
        OnboardingState state;
        state = state.copyWith({.zarnApiKey = QStringLiteral("a"), .validationError = QStringLiteral("bad")});
        QCOMPARE(state.validationError, std::optional<QString>(QStringLiteral("bad")));
        state = state.copyWith({.currentStep = 2});
        QVERIFY(!state.validationError);
        QCOMPARE(state.zarnApiKey, std::optional<QString>(QStringLiteral("a")));
        // A key given as none keeps the old one; the empty text is a key.
        state = state.copyWith({.zarnApiKey = std::nullopt});
        QCOMPARE(state.zarnApiKey, std::optional<QString>(QStringLiteral("a")));
        state = state.copyWith({.zarnApiKey = QString()});
        QCOMPARE(state.zarnApiKey, std::optional<QString>(QString()));
    }

    void stepsMoveByOneAndStopAtTheEnds()
    {
        auto notifier = makeNotifier();
        QSignalSpy changed(notifier.get(), &OnboardingNotifier::currentStepChanged);
        notifier->previousStep();
        QCOMPARE(notifier->currentStep(), 0);
        QCOMPARE(changed.count(), 0);
        for (int i = 0; i < 5; ++i)
            notifier->nextStep();
        QCOMPARE(notifier->currentStep(), 3);
        QCOMPARE(changed.count(), 3);
        notifier->previousStep();
        QCOMPARE(notifier->currentStep(), 2);
    }

    void savingAKey_data()
    {
        QTest::addColumn<bool>("zarn");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("storeFails");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("zarn, nothing typed") << true << QString() << false << false << "ZARN API key is required";
        QTest::newRow("zarn, empty") << true << "" << false << false << "ZARN API key is required";
        QTest::newRow("gemini, nothing typed") << false << QString() << false << false << "Gemini API key is required";
        QTest::newRow("zarn, stored") << true << kKey20 << false << true << "";
        QTest::newRow("gemini, store fails") << false << kKey20 << true << false << "Failed to save Gemini API key";
        QTest::newRow("zarn, store fails") << true << kKey20 << true << false << "Failed to save ZARN API key";
    }

    void savingAKey()
    {
        QFETCH(bool, zarn);
        QFETCH(QString, typed);
        QFETCH(bool, storeFails);
        QFETCH(bool, result);
        QFETCH(QString, message);
        auto notifier = makeNotifier();
        LogCapture logs;
        if (!typed.isNull())
            zarn ? notifier->setZarnApiKey(typed) : notifier->setGeminiApiKey(typed);
        if (storeFails)
            m_secrets->failure = SecretStoreError(SecretStoreError::Kind::AccessDenied, "keyring locked");
        const bool saved = awaitTask(zarn ? notifier->saveZarnKey() : notifier->saveGeminiKey());
        QCOMPARE(saved, result);
        QCOMPARE(notifier->validationErrorText(), message);
        const QString storeKey = zarn ? QStringLiteral("zarn_api_key") : QStringLiteral("gemini_api_key");
        QCOMPARE(m_secrets->values.contains(storeKey), result);
        if (result)
            QVERIFY(logs.contains(zarn ? "ZARN API key saved" : "Gemini API key saved"));
        if (!typed.isEmpty())
            QVERIFY(!logs.anyContains(typed));
        // The next edit clears the message.
        notifier->setZarnApiKey(QStringLiteral("x"));
        QVERIFY(notifier->validationErrorText().isEmpty());
    }

    void completionWarnsWhenServersFailButStillCompletes()
    {
        auto notifier = makeNotifier();
        m_reinitFails = true;
        LogCapture logs;
        QVERIFY(awaitTask(notifier->completeOnboarding()));
        QCOMPARE(m_reinitCalls, 1);
        QVERIFY(!notifier->isComplete());
        QVERIFY(!notifier->isInitializingMcp());
        QCOMPARE(notifier->validationErrorText(),
                 QStringLiteral("Warning: MCP servers failed to initialize. You can retry from Settings."));
        QVERIFY(logs.contains("Failed to initialize MCP servers"));
        QVERIFY(logs.contains("Onboarding completed successfully"));

        // A later successful completion clears the warning.
        m_reinitFails = false;
        QSignalSpy busy(notifier.get(), &OnboardingNotifier::isInitializingMcpChanged);
        QVERIFY(awaitTask(notifier->completeOnboarding()));
        QVERIFY(notifier->isComplete());
        QVERIFY(notifier->validationErrorText().isEmpty());
        QCOMPARE(busy.count(), 2);  // on, then off
    }

    void modelKeyStepStoresCompletesAndFinishesOnce()
    {
        auto notifier = makeNotifier();
        SignInService pages(nullptr, std::make_shared<RecordingLauncher>(), QStringLiteral("https://portal.test"),
                            &LoggerService::instance());
        GeminiKeyStep step(notifier.get(), &pages);
        QSignalSpy finished(&step, &GeminiKeyStep::finished);
        notifier->setGeminiApiKey(kKey20);
        step.select(1);  // a provider that takes no key: the typed key is still the model key
        QVERIFY(!step.selectedEnabled());
        step.getStarted();
        step.getStarted();  // a second press while running does nothing
        QVERIFY(step.running());
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!step.running());
        QCOMPARE(m_reinitCalls, 1);
        QCOMPARE(m_secrets->values.value("gemini_api_key"), kKey20);
        QVERIFY(notifier->isComplete());
    }

    void providerCardsAndLabels()
    {
        const auto& providers = AiProviderModel::providers();
        QCOMPARE(providers.size(), 4);
        QStringList labels;
        for (const auto& provider : providers)
            labels << provider.cardLabel() + (provider.isEnabled ? "" : "*");
        QCOMPARE(labels, QStringList({"Google", "OpenAI*", "Anthropic*", "AWS*"}));
    }

    void signInAddressIsFormEncoded()
    {
        QCOMPARE(sign_in::signInAddress(QStringLiteral("https://portal.test/"), QStringLiteral("abc123")),
                 QStringLiteral("https://portal.test/fr/connect-device?callback_url=zarn-app%3A%2Fauth-callback"
                                "&app_name=ZARN+Desktop+App&state=abc123"));
        QCOMPARE(sign_in::formEncode(QStringLiteral("a b~é*")), QStringLiteral("a+b%7E%C3%A9*"));
        QCOMPARE(sign_in::keyPageAddress(QStringLiteral("https://portal.test")),
                 QStringLiteral("https://portal.test/fr/app/settings/apikeys"));
    }

    void callbackLinks_data()
    {
        QTest::addColumn<QString>("link");  // %S = the issued state
        QTest::addColumn<QString>("key");   // empty: ignored
        const QString key32 = QStringLiteral("0123456789abcdef0123456789abcdef");
        QTest::newRow("valid") << "zarn-app:/auth-callback?key=" + key32 + "&state=%S" << key32;
        QTest::newRow("scheme in capitals") << "ZARN-APP:/auth-callback?state=%S&key=" + key32 << key32;
        QTest::newRow("encoded key") << "zarn-app:/auth-callback?key=a%2Bb%20c&state=%S" << "a+b c";
        QTest::newRow("host instead of path") << "zarn-app://auth-callback?key=" + key32 + "&state=%S" << "";
        QTest::newRow("no state") << "zarn-app:/auth-callback?key=" + key32 << "";
        QTest::newRow("wrong state") << "zarn-app:/auth-callback?key=" + key32 + "&state=forged" << "";
        QTest::newRow("empty key") << "zarn-app:/auth-callback?key=&state=%S" << "";
        QTest::newRow("other path") << "zarn-app:/other?key=" + key32 + "&state=%S" << "";
        QTest::newRow("other scheme") << "https:/auth-callback?key=" + key32 + "&state=%S" << "";
    }

    void callbackLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, key);
        qint64 now = 0;
        SignInStates states([&now] { return now; });
        const QString state = states.issue();
        QCOMPARE(state.size(), 32);
        const QUrl url(QString(link).replace(QStringLiteral("%S"), state));
        const auto accepted = states.accept(url);
        QCOMPARE(accepted.value_or(QString()), key);
        // A state is spent by its first use, valid or not.
        if (accepted)
            QVERIFY(!states.accept(url));
    }

    void aStateExpires()
    {
        qint64 now = 0;
        SignInStates states([&now] { return now; });
        const QString state = states.issue();
        now += SignInStates::kLifetimeMs + 1;
        QVERIFY(!states.accept(QUrl("zarn-app:/auth-callback?key=abc&state=" + state)));
    }

    void backendKeyStepTakesOnlyItsOwnSignIns()
    {
        auto notifier = makeNotifier();
        auto launcher = std::make_shared<RecordingLauncher>();
        StaticLinks links;
        const QString key = QStringLiteral("secret-key-0123456789abcdef");
        links.start = QUrl("zarn-app:/auth-callback?key=" + key + "&state=unknown");
        SignInService signIn(&links, launcher, QStringLiteral("https://portal.test"), &LoggerService::instance());
        LogCapture logs;
        ZarnKeyStep step(notifier.get(), &signIn);
        QSignalSpy notices(&step, &ZarnKeyStep::notice);
        step.componentComplete();  // the start link, with a state of no sign-in here: ignored
        QVERIFY(notifier->zarnApiKeyText().isEmpty());

        step.startSignIn();
        QCOMPARE(launcher->opened.size(), 1);
        const QString state = QUrlQuery(launcher->opened.constFirst()).queryItemValue("state");
        QVERIFY(!state.isEmpty());
        links.send(QUrl("zarn-app:/auth-callback?key=" + key + "&state=" + state));
        QCOMPARE(notifier->zarnApiKeyText(), key);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.constFirst().at(0).toString(), QStringLiteral("Successfully connected with device!"));
        QCOMPARE(notices.constFirst().at(1).toInt(), 4000);

        // Replayed: ignored, the field keeps what the user has since typed.
        notifier->setZarnApiKey(QStringLiteral("typed"));
        links.send(QUrl("zarn-app:/auth-callback?key=" + key + "&state=" + state));
        QCOMPARE(notifier->zarnApiKeyText(), QStringLiteral("typed"));
        QVERIFY(!logs.anyContains(key));
        QVERIFY(!logs.anyContains(state));

        // The browser cannot be opened: the address without its state, in the log and the notice.
        launcher->can = false;
        step.startSignIn();
        QCOMPARE(notices.constLast().at(0).toString(),
                 QStringLiteral("Could not launch https://portal.test/fr/connect-device?callback_url=zarn-app%3A%2Fauth-callback"
                                "&app_name=ZARN+Desktop+App"));
    }

    void argumentsHideLinks()
    {
        const QStringList args{QStringLiteral("--verbose"), QStringLiteral("Zarn-App:/auth-callback?key=secret&state=s")};
        QCOMPARE(deepLinkInArguments(args).value_or(QUrl()).query(), QStringLiteral("key=secret&state=s"));
        QCOMPARE(argumentsForLog(args), QStringList({"--verbose", "zarn-app:…"}));
        QVERIFY(!deepLinkInArguments({QStringLiteral("https://x")}));
    }
};

QTEST_GUILESS_MAIN(TestOnboarding)
#include "test_onboarding.moc"
