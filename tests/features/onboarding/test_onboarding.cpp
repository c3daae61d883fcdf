// The onboarding state holder over an in-memory secret store, the browser sign-in's address and its
// callback check, and the program arguments' link handling.
#include "await_task.h"
#include "core/logging/logger_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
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

// Plays onboarding from both ends without a window, a browser or a real keyring. A step opens an
// address through a launcher that records it; the test reads the callback address out of it,
// appends a key and sends it back through a fake link source, then looks at the notifier, the
// notices and the log. The secret store and the counters are shared members that init() replaces,
// while notifiers are locals built by makeNotifier(). Saving and completing are coroutines, so
// tests await them or let the event loop turn until a signal arrives.
class RecordingLauncher : public UrlLauncher {
public:
    // Set to false to play a desktop that cannot open the address. Only canLaunch() reads it;
    // launch() records and succeeds whatever its value.
    bool can = true;
    // Kept in launch order, so the size tells how often a sign-in was opened and the first entry
    // carries the callback address with its state.
    QList<QUrl> opened;
    bool canLaunch(const QUrl&) const override { return can; }
    bool launch(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
};

// Offers links by both routes: initialLink() for the one the program was started with,
// linkReceived for those that come while it runs.
class StaticLinks : public DeepLinkSource {
public:
    // Set before the service and the step are built, so that the link is there whenever they ask
    // for it. Left empty, the program was started without a link.
    std::optional<QUrl> start;
    std::optional<QUrl> initialLink() const override { return start; }
    // Tests read the outcome on the next line without turning the event loop, so they rely on the
    // receivers handling the signal within this call.
    void send(const QUrl& link) { Q_EMIT linkReceived(link); }
};

// Twenty characters: "k-", ten digits and eight letters. It also serves as the text that must not
// appear in the log, so it should stay unlike any ordinary log wording.
const QString kKey20 = QStringLiteral("k-0123456789abcdefgh");

}  // namespace

// Fixture whose secrets are held twice: by the fake store inside the service and by m_secrets
// here. That second handle lets a test look at stored values, or make the store fail, behind the
// service's back.
class TestOnboarding : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeSecretStore::Contents> m_secrets;
    // Notifiers get a plain pointer to this service, so it has to outlive them. They are locals of
    // the test functions and are gone when init() replaces it.
    std::unique_ptr<SecureStorageService> m_store;
    // Goes up as a reconnection starts, so a failed one counts too, and a second start would show
    // as 2.
    int m_reinitCalls = 0;
    bool m_reinitFails = false;

    // The caller owns the notifier. Its reconnection callback points back at this fixture, so the
    // notifier must not outlive the test object.
    std::unique_ptr<OnboardingNotifier> makeNotifier()
    {
        OnboardingNotifier::Dependencies deps;
        deps.secureStorage = m_store.get();
        // In a coroutine lambda the captured `this` lives in the closure, not in the coroutine's
        // own frame. The callable kept by the notifier must therefore exist until the task has
        // ended.
        deps.reinitializeServers = [this]() -> QCoro::Task<> {
            ++m_reinitCalls;
            // Connecting servers takes a while.
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            // Read after the pause, so the value at that moment decides. The notifier has already
            // been busy across event loop turns when the error reaches it.
            if (m_reinitFails)
                throw std::runtime_error("remote server unreachable");
            co_return;
        };
        return std::make_unique<OnboardingNotifier>(std::move(deps));
    }

private Q_SLOTS:
    // Silences the console for the whole run. The log checks do not depend on it: LogCapture finds
    // the entries with the console off.
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }

    // Qt Test calls this before every test function and again before every data row, so one row's
    // stored key or store failure cannot reach the next.
    void init()
    {
        // A new object rather than a cleared one: the failure that a row may have set goes away
        // together with the values.
        m_secrets = std::make_shared<FakeSecretStore::Contents>();
        m_store = std::make_unique<SecureStorageService>();
        m_store->init(std::make_unique<FakeSecretStore>(m_secrets));
        m_reinitCalls = 0;
        m_reinitFails = false;
    }

    // The fields do not behave alike in copyWith(): a key that is left out keeps its value, but a
    // validation message that is left out is dropped.
    void copyWithClearsTheMessageUnlessGiven()
    {
        OnboardingState state;
        state = state.copyWith({.zarnApiKey = QStringLiteral("a"), .validationError = QStringLiteral("bad")});
        QCOMPARE(state.validationError, std::optional<QString>(QStringLiteral("bad")));
        // Changes the step alone. The message "bad" disappears because it was not given again,
        // while the key "a" stays.
        state = state.copyWith({.currentStep = 2});
        QVERIFY(!state.validationError);
        QCOMPARE(state.zarnApiKey, std::optional<QString>(QStringLiteral("a")));
        // A key given as none keeps the old one; the empty text is a key.
        state = state.copyWith({.zarnApiKey = std::nullopt});
        QCOMPARE(state.zarnApiKey, std::optional<QString>(QStringLiteral("a")));
        // The optional holds a value here, though an empty one, so it replaces "a". Only an
        // optional without a value means "keep the old key".
        state = state.copyWith({.zarnApiKey = QString()});
        QCOMPARE(state.zarnApiKey, std::optional<QString>(QString()));
    }

    // The steps run from 0 to 3. A move past either end leaves the step as it is and sends no
    // change signal.
    void stepsMoveByOneAndStopAtTheEnds()
    {
        auto notifier = makeNotifier();
        QSignalSpy changed(notifier.get(), &OnboardingNotifier::currentStepChanged);
        notifier->previousStep();
        QCOMPARE(notifier->currentStep(), 0);
        QCOMPARE(changed.count(), 0);
        // Five moves from step 0 reach 1, 2 and 3; the last two have no effect, hence the step 3
        // and the three signals expected below.
        for (int i = 0; i < 5; ++i)
            notifier->nextStep();
        QCOMPARE(notifier->currentStep(), 3);
        QCOMPARE(changed.count(), 3);
        notifier->previousStep();
        QCOMPARE(notifier->currentStep(), 2);
    }

    // Rows with QString() never call the setter, because the test skips it for a null text. The
    // row with "" does call it, so "never typed" and "typed but empty" are covered separately.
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
        // The text the person sees names the key that was being saved; the store's own "keyring
        // locked" is not part of it.
        QTest::newRow("gemini, store fails") << false << kKey20 << true << false << "Failed to save Gemini API key";
        QTest::newRow("zarn, store fails") << true << kKey20 << true << false << "Failed to save ZARN API key";
    }

    // One body serves both keys: the zarn flag picks the setter, the save call, the name in the
    // store and the log line.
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
        // Set after typing and just before saving, so the write itself is what fails.
        if (storeFails)
            m_secrets->failure = SecretStoreError(SecretStoreError::Kind::AccessDenied, "keyring locked");
        const bool saved = awaitTask(zarn ? notifier->saveZarnKey() : notifier->saveGeminiKey());
        QCOMPARE(saved, result);
        QCOMPARE(notifier->validationErrorText(), message);
        const QString storeKey = zarn ? QStringLiteral("zarn_api_key") : QStringLiteral("gemini_api_key");
        // Checks both directions at once: after success the name must be in the store, and after a
        // refusal or a store failure it must not be.
        QCOMPARE(m_secrets->values.contains(storeKey), result);
        if (result)
            QVERIFY(logs.contains(zarn ? "ZARN API key saved" : "Gemini API key saved"));
        // The guard is needed because an empty text is contained in every string, so the check
        // would fail on the first log line.
        if (!typed.isEmpty())
            QVERIFY(!logs.anyContains(typed));
        // The next edit clears the message.
        notifier->setZarnApiKey(QStringLiteral("x"));
        // Holds for the Gemini rows as well: editing the ZARN key clears a message that came from
        // the other key.
        QVERIFY(notifier->validationErrorText().isEmpty());
    }

    // Unreachable servers do not block the person: completeOnboarding() still answers true and
    // logs a completion. The trouble shows in isComplete(), which stays false, and in the warning
    // kept as the validation text.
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
        // Attached after the first run, so its count covers the second run alone.
        QSignalSpy busy(notifier.get(), &OnboardingNotifier::isInitializingMcpChanged);
        QVERIFY(awaitTask(notifier->completeOnboarding()));
        QVERIFY(notifier->isComplete());
        QVERIFY(notifier->validationErrorText().isEmpty());
        QCOMPARE(busy.count(), 2);  // on, then off
    }

    // Follows one press from the typed key to the store, the reconnection and the finished signal,
    // with a second press in between.
    void modelKeyStepStoresCompletesAndFinishesOnce()
    {
        auto notifier = makeNotifier();
        // Built without a link source, since this test sends no links and needs the service just
        // to construct the step.
        SignInService pages(nullptr, std::make_shared<RecordingLauncher>(), QStringLiteral("https://portal.test"),
                            &serviceLocator().get<LoggerService>());
        GeminiKeyStep step(notifier.get(), &pages);
        QSignalSpy finished(&step, &GeminiKeyStep::finished);
        notifier->setGeminiApiKey(kKey20);
        step.select(1);  // a provider that takes no key: the typed key is still the model key
        QVERIFY(!step.selectedEnabled());
        // Returns while the reconnection is still in its 20 ms pause, which is why the second
        // press meets a running step and running() can be checked right after.
        step.getStarted();
        step.getStarted();  // a second press while running does nothing
        QVERIFY(step.running());
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!step.running());
        // The proof that the second press was ignored: had it started its own run, the counter
        // would stand at 2.
        QCOMPARE(m_reinitCalls, 1);
        QCOMPARE(m_secrets->values.value("gemini_api_key"), kKey20);
        QVERIFY(notifier->isComplete());
    }

    void providerCardsAndLabels()
    {
        const auto& providers = AiProviderModel::providers();
        QCOMPARE(providers.size(), 4);
        QStringList labels;
        // A star marks a provider that is not enabled, so one list of texts checks order, label
        // and availability: "OpenAI" with isEnabled false becomes "OpenAI*".
        for (const auto& provider : providers)
            labels << provider.cardLabel() + (provider.isEnabled ? "" : "*");
        QCOMPARE(labels, QStringList({"Google", "OpenAI*", "Anthropic*", "AWS*"}));
    }

    // The base address is given once with a closing slash and once without; both must lead to a
    // single slash before "fr".
    void signInAddressIsFormEncoded()
    {
        // The state rides inside the callback address: the portal knows only callback_url and app_name.
        QCOMPARE(sign_in::signInAddress(QStringLiteral("https://portal.test/"), QStringLiteral("abc123")),
                 QStringLiteral("https://portal.test/fr/connect-device?callback_url=zarn-app%3A%2Fauth-callback%3Fstate%3Dabc123"
                                "&app_name=ZARN+Desktop+App"));
        // With an empty state the callback address has no query at all, rather than an empty
        // "state=".
        QCOMPARE(sign_in::signInAddress(QStringLiteral("https://portal.test"), QString()),
                 QStringLiteral("https://portal.test/fr/connect-device?callback_url=zarn-app%3A%2Fauth-callback&app_name=ZARN+Desktop+App"));
        // A space becomes "+", "~" becomes %7E, "é" becomes its two UTF-8 bytes C3 and A9, and "*"
        // stays as it is.
        QCOMPARE(sign_in::formEncode(QStringLiteral("a b~é*")), QStringLiteral("a+b%7E%C3%A9*"));
        QCOMPARE(sign_in::keyPageAddress(QStringLiteral("https://portal.test")),
                 QStringLiteral("https://portal.test/fr/app/settings/apikeys"));
    }

    // The state is not known until the test issues it, so links carry %S in its place. Rows with a
    // wrong state or none spell their links out in full.
    void callbackLinks_data()
    {
        QTest::addColumn<QString>("link");  // %S = the issued state
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("key");  // empty when refused
        const QString key32 = QStringLiteral("0123456789abcdef0123456789abcdef");
        const int accepted = int(SignInCallback::Verdict::Accepted);
        const int unconfirmed = int(SignInCallback::Verdict::Unconfirmed);
        const int refused = int(SignInCallback::Verdict::Refused);
        // What portals make of callback_url: the key appended with "&" or with "?".
        QTest::newRow("key appended with &") << "zarn-app:/auth-callback?state=%S&key=" + key32 << accepted << key32;
        // The second "?" is an ordinary character of the query. Split at "&" alone, this link
        // would hold one item, a state with "?key=" and the key stuck to its end, so the check has
        // to split there too.
        QTest::newRow("key appended with ?") << "zarn-app:/auth-callback?state=%S?key=" + key32 << accepted << key32;
        QTest::newRow("key first") << "zarn-app:/auth-callback?key=" + key32 + "&state=%S" << accepted << key32;
        QTest::newRow("scheme in capitals") << "ZARN-APP:/auth-callback?state=%S&key=" + key32 << accepted << key32;
        // %2B, %20 and %3F decode to "+", a space and "?". An encoded "?" inside the key must not
        // be taken for the separator, nor the decoded "+" for a space.
        QTest::newRow("encoded key") << "zarn-app:/auth-callback?state=%S?key=a%2Bb%20c%3F" << accepted << "a+b c?";
        // A key without this sign-in's state while it waits: the person decides.
        QTest::newRow("no state") << "zarn-app:/auth-callback?key=" + key32 << unconfirmed << key32;
        QTest::newRow("bare callback, key after ?") << "zarn-app:/auth-callback?key=" + key32 << unconfirmed << key32;
        QTest::newRow("wrong state") << "zarn-app:/auth-callback?state=forged&key=" + key32 << unconfirmed << key32;
        // After "//" the word auth-callback is the host and the path is empty, so even the right
        // state does not help.
        QTest::newRow("host instead of path") << "zarn-app://auth-callback?state=%S&key=" + key32 << refused << "";
        // The right state is not enough on its own: without a key there is nothing to accept.
        QTest::newRow("empty key") << "zarn-app:/auth-callback?state=%S&key=" << refused << "";
        QTest::newRow("other path") << "zarn-app:/other?state=%S&key=" + key32 << refused << "";
        QTest::newRow("other scheme") << "https:/auth-callback?state=%S&key=" + key32 << refused << "";
    }

    // Issues one state, puts it into the row's link and checks the verdict. An accepted link is
    // then offered a second time.
    void callbackLinks()
    {
        QFETCH(QString, link);
        QFETCH(int, verdict);
        QFETCH(QString, key);
        qint64 now = 0;
        // The clock is a reference to the local `now`, which must therefore outlive `states`. It
        // stays at 0, so no state expires in this test.
        SignInStates states([&now] { return now; });
        const QString state = states.issue();
        QCOMPARE(state.size(), 32);
        QVERIFY(states.pending());
        // The replacement works on a copy, because replace() changes the string it is called on.
        const QUrl url(QString(link).replace(QStringLiteral("%S"), state));
        const SignInCallback callback = states.accept(url);
        QCOMPARE(int(callback.verdict), verdict);
        QCOMPARE(callback.key, key);
        // The reason may end up in a log, so it must not quote the key. Refused rows expect an
        // empty key, which every text contains; the first half of their key is looked for instead.
        QVERIFY(!callback.reason.contains(key.isEmpty() ? QStringLiteral("0123456789abcdef") : key));
        if (callback.verdict == SignInCallback::Verdict::Accepted) {
            // A state is spent by its first use: the same link again, with nothing pending, is refused.
            QVERIFY(!states.pending());
            QCOMPARE(states.accept(url).verdict, SignInCallback::Verdict::Refused);
        }
    }

    // Three ways to have nothing pending: no sign-in started, one that ran out, one that was
    // finished. In each even a key without a state is refused, not put to the person.
    void withoutAPendingSignInEveryLinkIsRefused()
    {
        qint64 now = 0;
        SignInStates states([&now] { return now; });
        const QString key = QStringLiteral("0123456789abcdef0123456789abcdef");
        // Nothing started here.
        QCOMPARE(states.accept(QUrl("zarn-app:/auth-callback?key=" + key)).verdict, SignInCallback::Verdict::Refused);
        // A sign-in started, then its time ran out: neither its own state nor a bare key is taken.
        const QString state = states.issue();
        // One millisecond past the lifetime, moved by hand, so the test needs no waiting.
        now += SignInStates::kLifetimeMs + 1;
        QVERIFY(!states.pending());
        QCOMPARE(states.accept(QUrl("zarn-app:/auth-callback?state=" + state + "&key=" + key)).verdict, SignInCallback::Verdict::Refused);
        QCOMPARE(states.accept(QUrl("zarn-app:/auth-callback?key=" + key)).verdict, SignInCallback::Verdict::Refused);
        // The person took a key: the sign-in is over.
        states.issue();
        // Ends the sign-in although its state was never used, which is what happens when the
        // person takes an unconfirmed key.
        states.finish();
        QCOMPARE(states.accept(QUrl("zarn-app:/auth-callback?key=" + key)).verdict, SignInCallback::Verdict::Refused);
    }

    // A portal that knows only callback_url and app_name sends the browser to callback_url with the key
    // appended, by "?" or by "&".
    void backendKeyStepSignsInThroughAPortalThatKnowsOnlyTheCallback_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::newRow("?key=") << "?";
        QTest::newRow("&key=") << "&";
    }
    // Plays the portal: it takes the callback address out of the opened page, appends the key and
    // sends the link back. The state inside that address is what makes the key count as confirmed.
    void backendKeyStepSignsInThroughAPortalThatKnowsOnlyTheCallback()
    {
        QFETCH(QString, separator);
        auto notifier = makeNotifier();
        auto launcher = std::make_shared<RecordingLauncher>();
        StaticLinks links;
        SignInService signIn(&links, launcher, QStringLiteral("https://portal.test"), &serviceLocator().get<LoggerService>());
        LogCapture logs;
        ZarnKeyStep step(notifier.get(), &signIn);
        QSignalSpy notices(&step, &ZarnKeyStep::notice);
        // There is no start link here, so this call must stay silent; the single notice counted
        // below belongs to the sign-in.
        step.componentComplete();
        step.startSignIn();
        QCOMPARE(launcher->opened.size(), 1);
        const QUrlQuery portal(launcher->opened.constFirst());
        QCOMPARE(portal.queryItems().size(), 2);  // callback_url and app_name, nothing else
        // Decoded in full, since the callback address was form-encoded to fit into the portal's
        // query, and the link sent back needs its plain form.
        const QString callback = portal.queryItemValue(QStringLiteral("callback_url"), QUrl::FullyDecoded);
        QVERIFY2(callback.startsWith(QStringLiteral("zarn-app:/auth-callback?state=")), qPrintable(callback));
        const QString key = QStringLiteral("secret-key-0123456789abcdef");
        links.send(QUrl(callback + separator + QStringLiteral("key=") + key));
        QCOMPARE(notifier->zarnApiKeyText(), key);
        QVERIFY(!step.hasUnconfirmedKey());
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.constFirst().at(0).toString(), QStringLiteral("Successfully connected with device!"));
        QCOMPARE(notices.constFirst().at(1).toInt(), 4000);
        QVERIFY(!logs.anyContains(key));
        // The text after the first "=" of the callback address is the state itself. It must stay
        // out of the log just like the key.
        QVERIFY(!logs.anyContains(callback.mid(callback.indexOf(u'=') + 1)));
    }

    // Takes one key through each answer in turn: refused with no sign-in waiting, put to the
    // person while one waits, rejected, taken, and refused again once it is over. The order
    // matters, as each part starts from the state the last one left.
    void backendKeyStepAsksAboutAKeyWithoutItsState()
    {
        auto notifier = makeNotifier();
        auto launcher = std::make_shared<RecordingLauncher>();
        StaticLinks links;
        const QString key = QStringLiteral("secret-key-0123456789abcdef");
        links.start = QUrl("zarn-app:/auth-callback?key=" + key + "&state=unknown");
        SignInService signIn(&links, launcher, QStringLiteral("https://portal.test"), &serviceLocator().get<LoggerService>());
        LogCapture logs;
        ZarnKeyStep step(notifier.get(), &signIn);
        QSignalSpy notices(&step, &ZarnKeyStep::notice);
        QSignalSpy asked(&step, &ZarnKeyStep::unconfirmedKeyChanged);
        // The start link, with no sign-in started here: refused, in the log and on screen, nothing kept.
        step.componentComplete();
        // What decides here is that no sign-in waits. With one waiting, an unknown state would
        // lead to a question, as the "wrong state" row shows.
        QVERIFY(notifier->zarnApiKeyText().isEmpty());
        QVERIFY(!step.hasUnconfirmedKey());
        QCOMPARE(notices.count(), 1);
        QVERIFY(notices.constLast().at(0).toString().startsWith(QStringLiteral("A sign-in link was ignored")));
        QVERIFY(logs.anyContains(QStringLiteral("Ignored a sign-in link: unknown, spent or expired sign-in state")));
        // Asks the secret store too, so that a key saved past the notifier would be noticed.
        QCOMPARE(awaitTask(m_store->getZarnApiKey()), std::optional<QString>());

        // While a sign-in waits, a key without its state is shown by its last four characters only.
        step.startSignIn();
        links.send(QUrl("zarn-app:/auth-callback?key=" + key));
        QVERIFY(step.hasUnconfirmedKey());
        QCOMPARE(step.unconfirmedKeyEnding(), QStringLiteral("cdef"));
        QCOMPARE(asked.count(), 1);
        QVERIFY(notifier->zarnApiKeyText().isEmpty());
        // Refused by the person: nothing taken, and said so.
        step.rejectUnconfirmedKey();
        // Rejecting drops the key but not the sign-in: the next link without a state is put to the
        // person again.
        QVERIFY(!step.hasUnconfirmedKey());
        QVERIFY(notifier->zarnApiKeyText().isEmpty());
        QCOMPARE(notices.constLast().at(0).toString(), QStringLiteral("The key that the browser sent was not used."));
        // Taken by the person: the field fills and the sign-in is over.
        links.send(QUrl("zarn-app:/auth-callback?key=" + key));
        step.useUnconfirmedKey();
        QCOMPARE(notifier->zarnApiKeyText(), key);
        QCOMPARE(notices.constLast().at(0).toString(), QStringLiteral("Successfully connected with device!"));
        // Replaces the key with another text, because a link that was wrongly accepted would write
        // the same key and leave no trace in the field.
        notifier->setZarnApiKey(QStringLiteral("typed"));
        links.send(QUrl("zarn-app:/auth-callback?key=" + key));
        QVERIFY(!step.hasUnconfirmedKey());
        QCOMPARE(notifier->zarnApiKeyText(), QStringLiteral("typed"));
        QVERIFY(!logs.anyContains(key));

        // The browser cannot be opened: the address without its state, in the log and the notice; no
        // sign-in waits, so a key without a state is refused outright.
        launcher->can = false;
        step.startSignIn();
        // The address equals signInAddress() with an empty state, so neither the notice nor the
        // log gives a usable state away.
        QCOMPARE(notices.constLast().at(0).toString(),
                 QStringLiteral("Could not launch https://portal.test/fr/connect-device?callback_url=zarn-app%3A%2Fauth-callback"
                                "&app_name=ZARN+Desktop+App"));
        links.send(QUrl("zarn-app:/auth-callback?key=" + key));
        QVERIFY(!step.hasUnconfirmedKey());
        QVERIFY(notices.constLast().at(0).toString().startsWith(QStringLiteral("A sign-in link was ignored")));
    }

    void argumentsHideLinks()
    {
        // The scheme is in mixed case, so the link has to be recognised without regard to case.
        const QStringList args{QStringLiteral("--verbose"), QStringLiteral("Zarn-App:/auth-callback?key=secret&state=s")};
        QCOMPARE(deepLinkInArguments(args).value_or(QUrl()).query(), QStringLiteral("key=secret&state=s"));
        // The whole argument gives way to the bare scheme and an ellipsis, which hides key, state
        // and path together; other arguments are kept as they are.
        QCOMPARE(argumentsForLog(args), QStringList({"--verbose", "zarn-app:…"}));
        QVERIFY(!deepLinkInArguments({QStringLiteral("https://x")}));
    }
};

// Runs without a GUI application, so no display is needed. The core application still supplies the
// event loop that the coroutine pauses need.
QTEST_GUILESS_MAIN(TestOnboarding)
#include "test_onboarding.moc"
