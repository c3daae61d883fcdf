// A huge message through the chat screen as a person sends it: the text (200 KB by default) is put
// into the input and sent with Enter, over the real chat holder and repository, against the fake
// model server on loopback. Prints the time from the key press to the request reaching the server,
// to the first frame that shows the reply inside the list, the longest interface-thread block meanwhile,
// whether the list sits at its end once the reply is shown (and still does after the user scrolls up and
// back down), and the resident memory before the message, with it shown, and after clearing the
// conversation. Run under a display, e.g.:
//   QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_huge_message [KB]
#include "await_task.h"
#include "composition/ui_providers.h"
#include "core/logging/logger_service.h"
#include "core/services/cache_service.h"
#include "core/services/environment_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/state/language_notifier.h"
#include "fake_secret_store.h"
#include "features/chat/data/datasources/gemini_data_source.h"
#include "features/chat/data/repositories/chat_repository_impl.h"
#include "features/chat/presentation/chat_notifier.h"
#include "model_api_fixture.h"
#include "platform/system_appearance.h"
#include "temp_preferences.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <ctime>

using namespace zarn;
using namespace zarn::test;

namespace {

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void waitMs(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 4);
}

template <typename F>
bool waitFor(F condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 4);
    }
    return true;
}

// The shown delegate of the list's last row, if any.
QQuickItem* lastBubble(QQuickItem* list)
{
    const int count = list->property("count").toInt();
    QQuickItem* item = nullptr;
    if (count > 0)
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, count - 1));
    return item;
}

// True when some of the item lies inside the list's visible area.
bool inView(QQuickItem* list, QQuickItem* item)
{
    if (!item || !item->isVisible() || item->height() <= 0)
        return false;
    const QRectF r = item->mapRectToItem(list, QRectF(0, 0, item->width(), item->height()));
    return r.bottom() > 0 && r.top() < list->height();
}

// A drag on the list beside the bubbles (a person's finger or mouse): `dy` > 0 pulls the content down,
// towards the start of the conversation.
void drag(QQuickWindow* window, QQuickItem* list, int dy)
{
    const QPointF start = list->mapToScene(QPointF(8, list->height() / 2 - dy / 2.0));
    QTest::mousePress(window, Qt::LeftButton, {}, start.toPoint());
    for (int step = 1; step <= 20; ++step) {
        QTest::mouseMove(window, (start + QPointF(0, dy * step / 20.0)).toPoint());
        waitMs(16);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, (start + QPointF(0, dy)).toPoint());
}

QCoro::Task<std::optional<QString>> modelKey()
{
    co_return QStringLiteral("model-key-bench-1234");
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const int kb = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 200;
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);

    TempPreferencesFolder folder;
    serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("DEBUG_MODE=false\n"));
    awaitTask(serviceLocator().get<StorageService>().init());
    auto keys = std::make_shared<FakeSecretStore::Contents>();
    keys->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("model-key-bench-1234"));
    serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(keys));
    awaitTask(serviceLocator().get<SettingsService>().init());
    MultiMcpService mcp(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(), serviceLocator().get<SettingsService>(),
                        serviceLocator().get<EnvironmentService>());
    CacheService cache(serviceLocator().get<StorageService>(), serviceLocator().get<LoggerService>());
    ModelApiFixture api(QStringLiteral("model-key-bench-1234"), QStringLiteral("backend-key-bench-5678"));
    if (!api.start()) {
        std::fprintf(stderr, "the fake model server did not start\n");
        return 1;
    }
    auto repository = std::make_shared<ChatRepositoryImpl>(
        std::make_unique<GeminiDataSource>(*api.http, &modelKey, serviceLocator().get<LoggerService>()), cache, serviceLocator().get<LoggerService>(),
        mcp, serviceLocator().get<SettingsService>());
    ChatNotifier::Dependencies dependencies;
    dependencies.repository = repository;
    dependencies.readSummarySettings = []() -> QCoro::Task<SummarySettingsEntity> { co_return SummarySettingsEntity{}; };
    dependencies.generateSummary = [](QString, SummarySettingsEntity) -> QCoro::Task<QString> { co_return QString(); };
    dependencies.autoSmartRead = [](QString, QString) -> QCoro::Task<> { co_return; };
    dependencies.stopReadOut = [](const QStringList&) {};
    ChatNotifier chat(std::move(dependencies));

    LanguageNotifier language(serviceLocator().get<SettingsService>());
    UiProviders providers(&language, std::make_unique<FixedSystemAppearance>(false));
    providers.setChat(&chat);
    QQmlEngine engine;
    providers.expose(&engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport QtQuick.Controls\nimport Zarn\n"
                      "ApplicationWindow { width: 1100; height: 1000; visible: true; color: AppTheme.colors.surface;"
                      " ChatScreen { anchors.fill: parent } }",
                      QUrl::fromLocalFile(QStringLiteral("/bench/huge_message.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    if (!QTest::qWaitForWindowExposed(window.get()))
        return 1;
    window->requestActivate();
    QTest::qWaitForWindowActive(window.get());
    auto find = [&](const char* name) { return window->findChild<QQuickItem*>(QLatin1String(name)); };

    const QString answer = QStringLiteral("I read your **long** message: it holds %1 KB of text.").arg(kb);
    // One exchange: the text into the field, Enter, the answer back. Returns false when it failed.
    auto exchange = [&](const QString& text, QElapsedTimer& clock, qint64& requestMs) {
        api.fake->enqueue(FakeGeminiReply::events({FakeGeminiServer::textPayload(answer)}));
        requestMs = -1;
        QMetaObject::Connection seen =
            QObject::connect(api.fake, &FakeGeminiServer::requestReceived, [&] { if (requestMs < 0) requestMs = clock.elapsed(); });
        QQuickItem* field = find("messageField");
        field->forceActiveFocus();
        field->setProperty("text", text);
        waitMs(50);
        clock.start();
        QTest::keyClick(window.get(), Qt::Key_Return);
        const bool done = waitFor([&] { return chat.messageCount() == 2 && !chat.isStreaming(); }, 60000);
        QObject::disconnect(seen);
        return done && !chat.hasError();
    };

    // Warm-up with a short message: the bubble types are loaded before anything is measured.
    {
        QElapsedTimer clock;
        qint64 requestMs = -1;
        if (!exchange(QStringLiteral("Hello"), clock, requestMs)) {
            std::fprintf(stderr, "the warm-up exchange failed: %s\n", qPrintable(chat.errorText()));
            return 1;
        }
        waitMs(1000);
        chat.clearConversation();
        waitMs(1000);
        engine.collectGarbage();
        waitMs(500);
    }
    const long rssBefore = residentKiB();

    QString text;
    text.reserve(kb * 1024);
    for (int line = 0; text.size() < kb * 1024; ++line)
        text += QStringLiteral("Line %1 of a long pasted log: the quick brown fox jumps over the lazy dog.\n").arg(line);
    text.truncate(kb * 1024);

    // The longest stretch the interface thread did not come back to its event loop.
    QElapsedTimer beat;
    qint64 longestBlockMs = 0;
    QTimer heartbeat;
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestBlockMs = std::max(longestBlockMs, beat.restart());
    });
    QQuickItem* list = find("messageList");
    QElapsedTimer clock;
    qint64 visibleMs = -1;
    // Emitted on the render thread; checked on this one.
    QMetaObject::Connection frames = QObject::connect(window.get(), &QQuickWindow::frameSwapped, &app, [&] {
        if (visibleMs >= 0 || chat.messageCount() < 2 || chat.isStreaming())
            return;
        QQuickItem* row = lastBubble(list);
        if (row && inView(list, row) && row->property("content").toString() == answer)
            visibleMs = clock.elapsed();
    });
    beat.start();
    heartbeat.start();
    qint64 requestMs = -1;
    const bool sent = exchange(text, clock, requestMs);
    const qint64 doneMs = clock.elapsed();
    waitFor([&] { return visibleMs >= 0; }, 10000);
    heartbeat.stop();
    QObject::disconnect(frames);
    if (!sent) {
        std::fprintf(stderr, "the exchange failed: %s\n", qPrintable(chat.errorText()));
        return 1;
    }
    waitMs(1500);
    const long rssShown = residentKiB();
    const bool atEnd = list->property("atYEnd").toBool() && inView(list, lastBubble(list));
    // The user drags up into the huge message and back down to its end.
    drag(window.get(), list, 300);
    waitMs(1000);
    const bool leftEnd = !list->property("atYEnd").toBool();
    for (int i = 0; i < 4 && !list->property("atYEnd").toBool(); ++i) {
        drag(window.get(), list, -400);
        waitMs(500);
    }
    waitMs(1000);
    const bool backAtEnd = list->property("atYEnd").toBool() && inView(list, lastBubble(list));
    const qreal contentHeight = list->property("contentHeight").toReal();

    chat.clearConversation();
    waitMs(1500);
    engine.collectGarbage();
    waitMs(500);
    const long rssCleared = residentKiB();

    std::printf("message of %d KB sent with Enter through the chat screen\n", kb);
    std::printf("  request at the model server: %lld ms after the key press (goal: <= 300 ms)\n", static_cast<long long>(requestMs));
    std::printf("  reply complete in the holder: %lld ms; first frame with the reply in view: %lld ms\n",
                static_cast<long long>(doneMs), static_cast<long long>(visibleMs));
    std::printf("  longest interface-thread block meanwhile: %lld ms\n", static_cast<long long>(longestBlockMs));
    std::printf("  list at its end with the reply in view: %s; after dragging up (%s) and back down: %s (content height %.0f)\n",
                atEnd ? "yes" : "NO", leftEnd ? "left the end" : "did not move", backAtEnd ? "yes" : "NO", contentHeight);
    std::printf("  memory: %ld MiB before, %ld MiB with the message shown, %ld MiB after clearing: %+ld MiB (goal: within 50)\n",
                rssBefore / 1024, rssShown / 1024, rssCleared / 1024, (rssCleared - rssBefore) / 1024);
    window.reset();
    return 0;
}
