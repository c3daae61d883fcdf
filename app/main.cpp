// The application's entry: prepares the UI, awaits the services, then shows the root view.

#include "core/errors/exceptions.h"
#include "composition/ui_providers.h"
#include "core/state/debug_mode_notifier.h"
#include "core/router/app_router.h"
#include "core/state/language_notifier.h"
#include "platform/system_appearance.h"
#include "core/logging/logger_service.h"
#include "core/services/error_handler_service.h"
#include "core/services/multi_mcp_service.h"
#include "features/chat/presentation/gemini_tts_notifier.h"
#include "features/chat/presentation/gemini_tts_read_out.h"
#include "features/chat/data/repositories/chat_repository_impl.h"
#include "features/chat/presentation/chat_notifier.h"
#include "features/chat/presentation/voice_input_notifier.h"
#include "platform/keychain_secret_store.h"
#include "platform/secret_helper_store.h"
#include "platform/system_secret_store.h"
#include "platform/linux_audio_recorder.h"
#include "features/chat/presentation/send_key_mode_notifier.h"
#include "features/chat/presentation/summary_settings_notifier.h"
#include "composition/initialize_services.h"
#include "core/startup/startup_failure_window.h"
#include "core/startup/startup_trace.h"
#include "app_entry.h"
#include "core/app_paths.h"
#include "core/qml/qml_file_trace.h"
#include "core/services/environment_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/bundled_mcp_service.h"
#include "core/services/service_locator.h"
#include "features/mcp_management/presentation/multi_mcp_notifier.h"
#include "features/onboarding/presentation/onboarding_notifier.h"
#include "features/onboarding/presentation/sign_in_service.h"
#include "platform/deep_link_source.h"
#include "platform/url_launcher.h"
#include "ui/icon_fonts.h"

#include <QCoroTask>
#include <QCoroSignal>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <thread>


using namespace zarn;

namespace {

QUrl rootView() { return QUrl(QStringLiteral("qrc:/Zarn/qml/ZarnApp.qml")); }

QElapsedTimer g_sinceEntry;
// The host that started the application (zarn_start), if one did.
std::optional<ZarnHost> g_host;

bool hasRealDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// A start-up failure must never leave a process with no window and no word.
void reportStartupFailure(QQmlApplicationEngine& engine, const QString& message)
{
    const QString text = QStringLiteral("ZARN could not start: ") + message;
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
    if (serviceLocator().get<LoggerService>().isInitialized())
        serviceLocator().get<LoggerService>().error(QStringLiteral("✗ Start-up failed"), message);
    if (g_host && g_host->startFailed)
        g_host->startFailed(g_host->context);
    if (!hasRealDisplay()) {
        QCoreApplication::exit(1);
        return;
    }
    if (!showStartupFailureWindow(engine, text))
        QCoreApplication::exit(1);
}

// Calls shown (on the interface thread) once the first frame that shows a page has been drawn: the
// first frame drawn after the router shows its first page (onboarding or home). It gets the time of
// that frame from the entry, and as wall-clock time (for a clock started with the process).
void whenFirstPageFrameShown(QQuickWindow* window, AppRouter* router,
                             std::function<void(qint64 sinceEntryMs, qint64 epochUs)> shown)
{
    // The next scene synchronised holds the page; the frame drawn from it is the one. Under the
    // threaded render loop both signals come on the render thread, in that order.
    auto watchNextFrame = [window, shown = std::move(shown)] {
        QObject::connect(window, &QQuickWindow::afterSynchronizing, window, [window, shown] {
            QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, shown] {
                const auto now = std::chrono::system_clock::now().time_since_epoch();
                const qint64 sinceEntry = g_sinceEntry.elapsed();
                const qint64 epochUs = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
                QMetaObject::invokeMethod(window, [shown, sinceEntry, epochUs] { shown(sinceEntry, epochUs); });
            }, static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
        }, static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
    };
    if (!router->rootPages().isEmpty()) {
        watchNextFrame();
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(router, &AppRouter::pagesChanged, window, [router, connection, watchNextFrame] {
        if (router->rootPages().isEmpty())
            return;
        QObject::disconnect(*connection);
        watchNextFrame();
    });
}

// ZARN_QUIT_AFTER_FIRST_FRAME=N (start-up benchmark and tests): the first page frame's time is printed
// and the application quits N ms later.
void quitAfterFirstPageFrameIfAsked(qint64 sinceEntryMs, qint64 epochUs)
{
    bool valid = false;
    const int delay = qEnvironmentVariableIntValue("ZARN_QUIT_AFTER_FIRST_FRAME", &valid);
    if (!valid || delay <= 0)
        return;
    std::fprintf(stdout, "first-frame-ms %lld\nfirst-page-frame-epoch-us %lld\n", static_cast<long long>(sinceEntryMs),
                 static_cast<long long>(epochUs));
    std::fflush(stdout);
    QTimer::singleShot(delay, qApp, [] { QCoreApplication::exit(0); });
}

// With the start-up trace on: a mark once the component's types are loaded (or failed to load).
void traceWhenReady(QQmlComponent* component, const char* mark)
{
    if (!StartupTrace::enabled())
        return;
    const QByteArray file = component->url().fileName().toUtf8();
    QObject::connect(component, &QQmlComponent::statusChanged, component, [mark, file](QQmlComponent::Status status) {
        if (status != QQmlComponent::Loading)
            StartupTrace::mark(mark, file.constData());
    });
}

// The files of the first pages (and of the shell they sit in) start loading on the QML loader thread
// as soon as the router knows them, while start-up goes on: the root view then builds them without
// waiting for their types.
void preloadFirstPages(QQmlApplicationEngine* engine, AppRouter* router)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(router, &AppRouter::pagesChanged, engine, [engine, router, connection] {
        const QList<NavigatorPage> pages = router->rootPages();
        if (pages.isEmpty())
            return;
        QObject::disconnect(*connection);
        const auto preload = [engine](const NavigatorPage& page) {
            if (!page.url.isValid())
                return;
            auto* component = new QQmlComponent(engine, page.url, QQmlComponent::Asynchronous, engine);
            traceWhenReady(component, "page-types-ready");
        };
        for (const NavigatorPage& page : pages) {
            preload(page);
            for (const NavigatorPage& inner : page.pages)
                preload(inner);
        }
    });
}

QCoro::Task<> start(QQmlApplicationEngine* engine, SingleInstanceDeepLinks* links)
{
    // The router lives as long as the root view. Its first navigation goes to "/" through the
    // onboarding gate, which reads both keys from the keyring: it starts as soon as the secure store
    // is up and runs beside the remaining steps.
    AppRouter* router = createAppRouter(engine);
    preloadFirstPages(engine, router);
    bool navigated = false;
    const auto afterStep = [router, &navigated](const QString& step) {
        if (StartupTrace::enabled())
            StartupTrace::mark("step", step.toUtf8().constData());
        if (step != QLatin1String("SecureStorageService"))
            return;
        navigated = true;
        router->go(QStringLiteral("/"));
    };
    try {
        co_await initializeServices(afterStep);
    } catch (const EnvironmentException& e) {
        reportStartupFailure(*engine, e.message());
        co_return;
    } catch (...) {
        const QString message = exceptionText(std::current_exception());
        if (serviceLocator().get<LoggerService>().isInitialized())
            serviceLocator().get<ErrorHandlerService>().handlePlatformError(message);
        reportStartupFailure(*engine, message);
        co_return;
    }

    // QML errors go to the error capture instead of the console.
    engine->setOutputWarningsToStandardError(false);
    QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError>& warnings) {
        for (const QQmlError& warning : warnings)
            serviceLocator().get<ErrorHandlerService>().handleFrameworkError(warning.toString());
    });
    // The UI's state entries live as long as the engine; QML reaches them through UiProviders.
    UiProviders* providers = nullptr;
    try {
        providers = new UiProviders(&languageProvider(), std::make_unique<FreedesktopSystemAppearance>(), engine);
    } catch (...) {
        // A stored language of the wrong type: say so instead of ending without a word.
        reportStartupFailure(*engine, exceptionText(std::current_exception()));
        co_return;
    }
    providers->setDebugMode(&debugModeProvider());
    providers->setSendKeyMode(&sendKeyModeProvider());
    // Spoken answers: the bubbles and switches see the speech engine's read-out holder.
    providers->setReadOut(new GeminiTtsReadOut(geminiTtsProvider(), providers));
    // The conversation, and dictation transcribed through the same chat repository.
    providers->setChat(&chatProvider());
    if (!voiceInputProvider()) {
        std::shared_ptr<ChatRepository> repository = chatRepositoryProvider();
        setVoiceInputProvider(new VoiceInputNotifier(
            std::make_unique<LinuxAudioRecorder>(),
            [repository](QByteArray wav) { return repository->transcribeAudio(std::move(wav)); }, QString(), providers));
    }
    providers->setVoiceInput(voiceInputProvider());
    // The onboarding wizard: its holder lives for the whole process; the browser sign-in takes the
    // links handed to this instance.
    {
        OnboardingNotifier::Dependencies dependencies;
        dependencies.reinitializeServers = [] { return serviceLocator().get<BundledMcpService>().reinitializeWithNewKeys(); };
        auto* onboarding = new OnboardingNotifier(std::move(dependencies), providers);
        auto* signIn = new SignInService(links, std::make_shared<DesktopUrlLauncher>(),
                                         serviceLocator().get<EnvironmentService>().portalUrl(), &serviceLocator().get<LoggerService>(), providers);
        providers->setOnboarding(onboarding, signIn);
    }
    // One live summary settings holder: a change on the summary page applies to the next reply and
    // read-out at once.
    {
        auto* summarySettings = new SummarySettingsNotifier(providers);
        chatProvider().setSummarySettingsSource(summarySettings);
        geminiTtsProvider().setSummarySettingsSource(summarySettings);
        providers->setSummarySettings(summarySettings);
    }
    providers->setMcpServers(new MultiMcpNotifier(serviceLocator().get<MultiMcpService>(), serviceLocator().get<SecureStorageService>(), providers));
    providers->setRouter(router);
    providers->expose(engine);
    QVariantMap initialProperties{
        {QStringLiteral("supportedLocales"), QStringList{QStringLiteral("en"), QStringLiteral("ar"), QStringLiteral("fr")}},
    };
    // A host shows the root view inside its own window, once it has placed it there.
    if (g_host)
        initialProperties.insert(QStringLiteral("visible"), false);
    engine->setInitialProperties(initialProperties);
    // The root view is built with its first page (onboarding or home) at once. A keyring that does
    // not answer holds nothing back: after a bounded wait the root view loads, and shows the page
    // when the gate has decided.
    if (!navigated)
        router->go(QStringLiteral("/"));
    if (router->rootPages().isEmpty())
        co_await qCoro(router, &AppRouter::pagesChanged, std::chrono::seconds(2));
    StartupTrace::mark("root-view-load");
    engine->load(rootView());
    StartupTrace::mark("root-view-loaded");
    if (engine->rootObjects().isEmpty()) {
        reportStartupFailure(*engine, QStringLiteral("the root view could not be loaded"));
        co_return;
    }
    if (g_host) {
        auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
        if (!window) {
            reportStartupFailure(*engine, QStringLiteral("the root view is not a window"));
            co_return;
        }
        g_host->rootCreated(g_host->context, window);
    }
    if (auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst())) {
        // Once the first page is in view: the benchmark's report.
        whenFirstPageFrameShown(window, router, [](qint64 sinceEntryMs, qint64 epochUs) {
            quitAfterFirstPageFrameIfAsked(sinceEntryMs, epochUs);
        });
        // A later start without a link brings this window forward.
        QObject::connect(links, &SingleInstanceDeepLinks::activationRequested, window, [window] {
            window->show();
            window->raise();
            window->requestActivate();
        });
    }
}

}  // namespace

struct ZarnApplication {
    explicit ZarnApplication(const QStringList& arguments) : links(AppPaths::dataFolder(), arguments) {}
    // Outlives the engine: the sign-in listens to it.
    SingleInstanceDeepLinks links;
    // Outlives the engine, which does not own it.
    std::unique_ptr<QmlFileTrace> qmlFileTrace;
    // None when this start handed its link to the running instance.
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Start-up work off the interface thread; joined when the application ends.
    std::jthread fonts;
    std::jthread systemConnections;
};

namespace {

ZarnApplication* startApplication(int argc, char** argv)
{
    g_sinceEntry.start();
    StartupTrace::mark("entry");
    if (!QGuiApplication::instance()) {
        std::fprintf(stderr, "ZARN needs the host's QGuiApplication\n");
        return nullptr;
    }
    // The secure store's helper starts first: its libraries load and its Secret Service session opens
    // beside everything below, and the first page waits for its first answers. A start that hands its
    // link on ends it again at exit.
    std::unique_ptr<SecretStore> secrets = createSystemSecretStore();
    auto* secretHelper = dynamic_cast<SecretHelperStore*>(secrets.get());
    if (secretHelper)
        secretHelper->start();
    serviceLocator().get<SecureStorageService>().init(std::move(secrets));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    auto* application = new ZarnApplication(arguments);
    // One instance per data folder: a later start hands its link to the running one (or asks it to
    // show itself) and ends with status 0, never showing a window.
    if (application->links.claim() == SingleInstanceDeepLinks::Role::Forwarded) {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        return application;
    }
    // Qt 6.4's Material style is the base; the project's controls draw the Material 3 look.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // The font database fills on a thread of its own from here on: the icon fonts join it, then the
    // system's fonts are read and the fallbacks of the default family and of the Material style's are
    // found (the first icon or text drawn waits for what it needs). Otherwise the QML loader thread
    // fills it while it loads the style, on the way to the first page. The icon fonts come first:
    // adding a font empties the cache of fallbacks.
    application->fonts = std::jthread([] {
        IconFonts::filled();
        IconFonts::outlined();
        (void)QFontDatabase::families();
        (void)QFontInfo(QGuiApplication::font()).family();
        (void)QFontInfo(QFont(QStringLiteral("Roboto"))).family();
    });
    application->engine = std::make_unique<QQmlApplicationEngine>();
    StartupTrace::mark("engine-created");
    QQmlApplicationEngine* engine = application->engine.get();
    if (QmlFileTrace::wanted()) {
        application->qmlFileTrace = std::make_unique<QmlFileTrace>();
        engine->addUrlInterceptor(application->qmlFileTrace.get());
    }
    // Start-up work that needs neither the services nor the interface thread runs beside them:
    // - the root view's types (the modules it imports, their registrations, the style) load on the
    //   QML loader thread, so that the root view's load after the services only creates its objects;
    engine->addImportPath(QStringLiteral("qrc:/"));
    traceWhenReady(new QQmlComponent(engine, rootView(), QQmlComponent::Asynchronous, engine), "root-view-types-ready");
    // - the session bus connection that the system appearance watch uses opens, after the secure
    //   store's system library (with GLib's object system and its crypto) when the store runs in this
    //   process (the engine's creation, before, would wait for the library's loading);
    const bool keychainInProcess = secretHelper == nullptr;
    application->systemConnections = std::jthread([keychainInProcess] {
        if (keychainInProcess)
            KeychainSecretStore::preloadBackend();
        FreedesktopSystemAppearance::connectBus();
    });
    // Start once the event loop runs, so that a failing start can end it.
    SingleInstanceDeepLinks* links = &application->links;
    QTimer::singleShot(0, engine, [engine, links] { start(engine, links); });
    return application;
}

void stopApplication(ZarnApplication* application)
{
    // Remote sessions get their end and no server process outlives the application.
    MultiMcpService::shutdownInstanceBeforeExit();
    delete application;
}

}  // namespace

extern "C" Q_DECL_EXPORT int zarn_entry(int argc, char** argv)
{
    ZarnApplication* application = startApplication(argc, argv);
    if (!application)
        return 2;
    const int code = QGuiApplication::exec();
    stopApplication(application);
    return code;
}

extern "C" Q_DECL_EXPORT ZarnApplication* zarn_start(int argc, char** argv, const ZarnHost* host)
{
    if (!host || !host->rootCreated)
        return nullptr;
    g_host = *host;
    return startApplication(argc, argv);
}

extern "C" Q_DECL_EXPORT void zarn_stop(ZarnApplication* application)
{
    if (!application)
        return;
    stopApplication(application);
    g_host.reset();
}
