// The message list view over a long conversation: time to the first frame and memory with 2,000
// messages (half of them replies with code, a table and a list), then the frame times while a reply
// streams at the end of it. Run under a display, e.g.:
//   QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_chat_view [messages] [chunks]
#include "composition/ui_providers.h"
#include "core/services/settings_service.h"
#include "core/state/language_notifier.h"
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
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zarn;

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

MessageEntity message(int i)
{
    const QString id = QStringLiteral("m%1").arg(i);
    const QDateTime timestamp = QDateTime::currentDateTime().addSecs(-60 * (2000 - i));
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

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size()))));
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    const int chunks = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 200;
    const long rssStart = residentKiB();

    SettingsService settings;
    LanguageNotifier language(settings);
    UiProviders providers(&language, std::make_unique<FixedSystemAppearance>(false));
    QQmlEngine engine;
    providers.expose(&engine);

    MessageListModel model;
    QList<MessageEntity> messages;
    for (int i = 0; i < count; ++i)
        messages << message(i);
    model.setMessages(messages);

    QElapsedTimer clock;
    clock.start();
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Zarn\nWindow { width: 900; height: 1000; visible: true;"
                      " property alias view: list; MessageListView { id: list; anchors.fill: parent } }",
                      QUrl::fromLocalFile(QStringLiteral("/bench/chat_view.qml")));
    if (component.isError()) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(component.createWithInitialProperties({}));
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    window->property("view").value<QQuickItem*>()->setProperty("model", QVariant::fromValue(&model));

    double firstFrameMs = -1;
    std::vector<double> frames;
    QElapsedTimer frameClock;
    bool streaming = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&] {
        if (firstFrameMs < 0) {
            firstFrameMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            return;
        }
        if (streaming) {
            if (frameClock.isValid())
                frames.push_back(static_cast<double>(frameClock.nsecsElapsed()) / 1e6);
            frameClock.restart();
        }
    });
    while (firstFrameMs < 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Let the view settle at the end of the conversation.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const long rssShown = residentKiB();

    // A reply streams at the end: one chunk every 16 ms.
    MessageEntity reply(QStringLiteral("streamed"), QString(), MessageRole::assistant, QDateTime::currentDateTime(),
                        std::nullopt, true);
    messages << reply;
    model.setMessages(messages);
    streaming = true;
    QElapsedTimer streamClock;
    streamClock.start();
    std::vector<double> updates;
    for (int i = 0; i < chunks; ++i) {
        const QString piece = (i % 40 == 20) ? QStringLiteral("\n\n```cpp\nint x = %1;\n").arg(i)
                       : (i % 40 == 30) ? QStringLiteral("\n```\n\n")
                                        : QStringLiteral("word%1 ").arg(i);
        reply = reply.copyWith({.content = reply.content() + piece});
        messages.last() = reply;
        QElapsedTimer update;
        update.start();
        model.setMessages(messages);
        updates.push_back(static_cast<double>(update.nsecsElapsed()) / 1e6);
        QElapsedTimer tick;
        tick.start();
        while (tick.elapsed() < 16)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 4);
    }
    streaming = false;
    const double streamMs = static_cast<double>(streamClock.elapsed());

    std::printf("messages: %d (half with code, a table and a task list)\n", count);
    std::printf("time to first frame: %.1f ms (view created to first frame swapped)\n", firstFrameMs);
    std::printf("memory: %ld KiB resident before the view, %ld KiB with the view shown (+%ld KiB)\n", rssStart, rssShown,
                rssShown - rssStart);
    std::printf("streaming %d chunks at 16 ms: %.0f ms, %zu frames\n", chunks, streamMs, frames.size());
    std::printf("frame interval: median %.1f ms, p95 %.1f ms, max %.1f ms\n", percentile(frames, 0.5),
                percentile(frames, 0.95), percentile(frames, 1.0));
    std::printf("model update per chunk: median %.2f ms, max %.2f ms\n", percentile(updates, 0.5), percentile(updates, 1.0));
    std::printf("memory after streaming: %ld KiB\n", residentKiB());
    delete window;
    return 0;
}
