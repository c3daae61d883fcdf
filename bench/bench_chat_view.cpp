// The message list view over a conversation, built through the chat holder's own path (the
// conversation store and its list model): time to the first frame (building the conversation
// included) and memory, then what one streamed piece costs the interface thread while a reply
// streams at the end, once with a short and once with a long conversation, and the ratio of the two.
// The baseline, in the same run: a bare list (a plain Qt Quick ListView of selectable plain-text rows
// over a string list model) with the same conversation and the same reply streamed into its last row.
// Run under a display, e.g.:
//   QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_chat_view [messages] [chunks]
#include "composition/ui_providers.h"
#include "core/services/settings_service.h"
#include "core/state/language_notifier.h"
#include "features/chat/presentation/conversation_store.h"
#include "features/chat/presentation/models/message_list_model.h"
#include "platform/system_appearance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStringListModel>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace zarn;

namespace {

// The store saves nothing here.
class NoRepository : public ChatRepository {
public:
    std::shared_ptr<ChatReplyStream> sendMessageStream(QList<MessageEntity>, QString, AIProvider) override { return {}; }
    QCoro::Task<Result<QList<Json>>> getAvailableMcpTools() override { co_return QList<Json>(); }
    QCoro::Task<Result<ToolOutput>> invokeMcpTool(QString, Json) override { co_return ToolOutput{}; }
    QCoro::Task<VoidResult> saveConversation(QString, QList<MessageEntity>) override { co_return Unit{}; }
    QCoro::Task<Result<QList<MessageEntity>>> loadConversation(QString) override { co_return QList<MessageEntity>(); }
    QCoro::Task<VoidResult> deleteConversation(QString) override { co_return Unit{}; }
    QCoro::Task<Result<QString>> transcribeAudio(QByteArray) override { co_return QString(); }
};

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

MessageEntity message(int i, int count)
{
    const QString id = QStringLiteral("m%1").arg(i);
    const QDateTime timestamp = QDateTime::currentDateTime().addSecs(-60 * (count - i));
    if (i % 2 == 0)
        return MessageEntity(id, QStringLiteral("How do I count the words of file %1 in Python?").arg(i), MessageRole::user,
                             timestamp);
    const QString content = QStringLiteral(
                    "## File %1\n\nWith **Python** and `open()` :rocket::\n\n- open the file\n  - [x] strip lines\n  - [ ] count\n\n"
                    "```python\nimport sys\n\ndef count(path):\n    with open(path) as f:\n        return sum(len(l.split()) for l in f)\n\n"
                    "print(count(sys.argv[1]))  # %1\n```\n\n| step | time |\n|:--|--:|\n| open | 1 ms |\n| read | %1 ms |\n")
                    .arg(i);
    return MessageEntity(id, content, MessageRole::assistant, timestamp);
}

// The reply's text after each piece: words, with a code fence opened and closed now and then.
QString grown(const QString& before, int i)
{
    return before + ((i % 40 == 20)   ? QStringLiteral("\n\n```cpp\nint x = %1;\n").arg(i)
                     : (i % 40 == 30) ? QStringLiteral("\n```\n\n")
                                      : QStringLiteral("word%1 ").arg(i));
}

// CPU time of the calling thread: what a piece costs the interface thread, whatever else the machine runs.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size()))));
}

void waitMs(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 4);
}

struct Run {
    int count = 0;
    double buildMs = 0;       // the conversation built into the store and its model
    double firstFrameMs = -1;  // from the start of the build to the first frame swapped
    long rssBefore = 0;
    long rssShown = 0;
    long rssAfter = 0;
    int idleFrames = -1;  // frames drawn in two seconds with nothing moving, after the reply ended
    double streamMs = 0;
    std::vector<double> frames;
    std::vector<double> pieces;     // wall time of one streamed piece on the interface thread
    std::vector<double> piecesCpu;  // its CPU time on that thread
};

bool run(QQmlEngine& engine, int count, int chunks, Run& out)
{
    out.count = count;
    out.rssBefore = residentKiB();
    auto repository = std::make_shared<NoRepository>();

    QElapsedTimer clock;
    clock.start();
    ConversationStore store(repository);
    for (int i = 0; i < count; ++i)
        store.append(message(i, count));
    out.buildMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;

    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Zarn\nWindow { width: 900; height: 1000; visible: true;"
                      " property alias view: list; MessageListView { id: list; anchors.fill: parent } }",
                      QUrl::fromLocalFile(QStringLiteral("/bench/chat_view.qml")));
    auto* window = qobject_cast<QQuickWindow*>(component.createWithInitialProperties({}));
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return false;
    }
    window->property("view").value<QQuickItem*>()->setProperty("model", QVariant::fromValue(store.model()));

    QElapsedTimer frameClock;
    bool streaming = false;
    int swapped = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        ++swapped;
        if (out.firstFrameMs < 0) {
            out.firstFrameMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            return;
        }
        if (streaming) {
            if (frameClock.isValid())
                out.frames.push_back(static_cast<double>(frameClock.nsecsElapsed()) / 1e6);
            frameClock.restart();
        }
    });
    while (out.firstFrameMs < 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Let the view settle at the end of the conversation.
    waitMs(1000);
    out.rssShown = residentKiB();

    // A reply streams at the end, one piece every 16 ms, as the exchange runner hands them on.
    const QString replyId = QStringLiteral("streamed");
    store.append(MessageEntity(replyId, QString(), MessageRole::assistant, QDateTime::currentDateTime(), std::nullopt, true));
    store.setStreaming(true);
    streaming = true;
    QElapsedTimer streamClock;
    streamClock.start();
    QString accumulated;
    for (int i = 0; i < chunks; ++i) {
        accumulated = grown(accumulated, i);
        QElapsedTimer piece;
        piece.start();
        const double cpuStart = threadCpuMs();
        store.updateMessage(replyId, {.content = accumulated});
        out.piecesCpu.push_back(threadCpuMs() - cpuStart);
        out.pieces.push_back(static_cast<double>(piece.nsecsElapsed()) / 1e6);
        waitMs(16);
    }
    streaming = false;
    out.streamMs = static_cast<double>(streamClock.elapsed());
    store.updateMessage(replyId, {.isStreaming = false});
    store.setStreaming(false);
    waitMs(1000);
    out.rssAfter = residentKiB();
    // Once the reply has ended and the entrances have run, nothing may keep drawing frames.
    swapped = 0;
    waitMs(2000);
    out.idleFrames = swapped;
    delete window;
    return true;
}

// The holder's own part of a piece: the store and its list model with no view attached.
// The baseline: the same conversation and stream in a bare list of plain-text rows, one row updated per
// piece. Returns the interface-thread CPU time of each piece.
std::vector<double> bareList(QQmlEngine& engine, int count, int chunks)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts.append(message(i, count).content());
    texts.append(QString());
    QStringListModel model(texts);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nWindow { width: 900; height: 1000; visible: true; property alias view: list;"
                      " ListView { id: list; anchors.fill: parent; spacing: 4; cacheBuffer: 800\n"
                      " delegate: Rectangle { required property string display; width: ListView.view.width * 0.8;"
                      " height: t.implicitHeight + 28; radius: 18; color: \"#eeeeee\"\n"
                      " TextEdit { id: t; x: 14; y: 14; width: parent.width - 28; textFormat: TextEdit.PlainText;"
                      " wrapMode: TextEdit.Wrap; readOnly: true; selectByMouse: true; text: parent.display } } } }",
                      QUrl::fromLocalFile(QStringLiteral("/bench/bare_list.qml")));
    std::unique_ptr<QObject> window(component.createWithInitialProperties({}));
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return {};
    }
    auto* view = window->property("view").value<QQuickItem*>();
    view->setProperty("model", QVariant::fromValue(static_cast<QObject*>(&model)));
    QMetaObject::invokeMethod(view, "positionViewAtEnd");
    waitMs(1000);
    std::vector<double> pieces;
    const QModelIndex last = model.index(count);
    QString accumulated;
    for (int i = 0; i < chunks; ++i) {
        accumulated = grown(accumulated, i);
        const double cpuStart = threadCpuMs();
        model.setData(last, accumulated);
        pieces.push_back(threadCpuMs() - cpuStart);
        waitMs(16);
    }
    return pieces;
}

std::vector<double> holderOnly(int count, int chunks)
{
    ConversationStore store(std::make_shared<NoRepository>());
    for (int i = 0; i < count; ++i)
        store.append(message(i, count));
    const QString replyId = QStringLiteral("streamed");
    store.append(MessageEntity(replyId, QString(), MessageRole::assistant, QDateTime::currentDateTime(), std::nullopt, true));
    std::vector<double> pieces;
    QString accumulated;
    for (int i = 0; i < chunks; ++i) {
        accumulated += QStringLiteral("word%1 ").arg(i);
        QElapsedTimer piece;
        piece.start();
        store.updateMessage(replyId, {.content = accumulated});
        pieces.push_back(static_cast<double>(piece.nsecsElapsed()) / 1e6);
    }
    return pieces;
}

void print(const Run& r, int chunks)
{
    std::printf("%d messages (half with code, a table and a task list)\n", r.count);
    std::printf("  building the conversation: %.1f ms; to the first frame (building included): %.1f ms\n", r.buildMs,
                r.firstFrameMs);
    std::printf("  memory: %ld KiB resident before, %ld KiB with the view shown, %ld KiB after streaming\n", r.rssBefore,
                r.rssShown, r.rssAfter);
    std::printf("  streaming %d pieces at 16 ms: %.0f ms, %zu frames; frame interval median %.1f ms, p95 %.1f ms, max %.1f ms\n",
                chunks, r.streamMs, r.frames.size(), percentile(r.frames, 0.5), percentile(r.frames, 0.95),
                percentile(r.frames, 1.0));
    std::printf("  one streamed piece on the interface thread: CPU median %.3f ms, p95 %.3f ms, max %.3f ms;"
                " wall median %.3f ms, p95 %.3f ms\n",
                percentile(r.piecesCpu, 0.5), percentile(r.piecesCpu, 0.95), percentile(r.piecesCpu, 1.0),
                percentile(r.pieces, 0.5), percentile(r.pieces, 0.95));
    std::printf("  idle afterwards: %d frames in 2 s (goal: 0)\n", r.idleFrames);
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const int count = argc > 1 ? std::max(2, QString::fromLocal8Bit(argv[1]).toInt()) : 2000;
    const int chunks = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 200;
    const int shortCount = 20;

    SettingsService settings;
    LanguageNotifier language(settings);
    UiProviders providers(&language, std::make_unique<FixedSystemAppearance>(false));
    QQmlEngine engine;
    providers.expose(&engine);

    // A first short run loads and compiles the QML types, so neither measured run pays for that.
    Run warmUp;
    Run small;
    Run large;
    if (!run(engine, 2, 5, warmUp) || !run(engine, shortCount, chunks, small) || !run(engine, count, chunks, large))
        return 1;
    print(small, chunks);
    print(large, chunks);
    const double smallMedian = percentile(small.piecesCpu, 0.5);
    const double largeMedian = percentile(large.piecesCpu, 0.5);
    const double bareSmall = percentile(bareList(engine, shortCount, chunks), 0.5);
    const double bareLarge = percentile(bareList(engine, count, chunks), 0.5);
    const std::vector<double> holderSmall = holderOnly(shortCount, chunks);
    const std::vector<double> holderLarge = holderOnly(count, chunks);
    std::printf("the holder's own part of a piece (store and list model, no view): median %.4f ms with %d messages, "
                "%.4f ms with %d\n",
                percentile(holderSmall, 0.5), shortCount, percentile(holderLarge, 0.5), count);
    std::printf("streamed piece (interface-thread CPU), %d against %d messages: median %.3f ms against %.3f ms, ratio %.2f (goal: <= 0.5 ms each)\n",
                count, shortCount, largeMedian, smallMedian, smallMedian > 0 ? largeMedian / smallMedian : 0.0);
    std::printf("streamed piece against the bare list (interface-thread CPU, median): %d messages %.3f ms against %.3f ms,"
                " ratio %.2f; %d messages %.3f ms against %.3f ms, ratio %.2f\n",
                shortCount, smallMedian, bareSmall, bareSmall > 0 ? smallMedian / bareSmall : 0.0, count, largeMedian,
                bareLarge, bareLarge > 0 ? largeMedian / bareLarge : 0.0);
    return 0;
}
