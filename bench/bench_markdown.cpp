// Renders a long conversation with code blocks through the markdown block model and the code
// highlighter, the way the message list does, and reports times and memory.
// Usage: build/bin/bench_markdown [messages=2000]
#include "features/chat/presentation/markdown/code_highlighter.h"
#include "features/chat/presentation/markdown/markdown_block_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace zarn;

namespace {

// Takes the number from the "VmRSS:" line of the process status: mid(6) drops the six-character
// label, trimmed() the padding, and the first word is kept, so "VmRSS:  51200 kB" gives 51200.
// Returns -1 if the file can't be opened or has no such line.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// Even numbers give a short question, odd ones a long answer with a fenced Python block. One arg()
// call fills every %1, including the one inside the code, so no two answers carry the same code
// text.
QString message(int i)
{
    if (i % 2 == 0) {
        return QStringLiteral("Can you show me how to read file number %1 in Python and `grep` it?").arg(i);
    }
    return QStringLiteral(
               "## Reading file %1\n\nHere is how to do it with **Python** and `open()` :rocket::\n\n"
               "- open the file\n- read it line by line\n  - [x] strip each line\n  - [ ] count words\n\n"
               "```python\nimport sys\n\ndef count(path):\n    total = 0\n    with open(path) as f:\n"
               "        for line in f:\n            total += len(line.split())  # words %1\n    return total\n\n"
               "print(count(sys.argv[1]))\n```\n\n"
               "| step | time |\n|:--|--:|\n| open | 1 ms |\n| read | %1 ms |\n\n"
               "> Note: see https://docs.python.org/3/ for more[^1].\n\n[^1]: The official docs.\n")
        .arg(i);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    const long rssStart = residentKiB();

    // 1. Every message through its own block model, as each bubble has one.
    QElapsedTimer clock;
    clock.start();
    // The models stay alive until main returns, so the memory reading after the loop includes all
    // of them.
    std::vector<std::unique_ptr<MarkdownBlockModel>> models;
    models.reserve(static_cast<size_t>(count));
    QStringList codes;
    int blocks = 0;
    for (int i = 0; i < count; ++i) {
        auto model = std::make_unique<MarkdownBlockModel>();
        model->setMarkdown(message(i));
        blocks += model->rowCount();
        // Only answers contain a fence: with 2000 messages, the 1000 odd-numbered ones supply the
        // code for the highlighting stage.
        for (const MarkdownBlock& block : model->blocks()) {
            if (block.kind == MarkdownBlock::Kind::Code) {
                codes.append(block.code);
            }
        }
        models.push_back(std::move(model));
    }
    const qint64 renderMs = clock.elapsed();
    const long rssModels = residentKiB();
    std::printf("render: %d messages, %d blocks in %lld ms (%.3f ms per message); RSS +%ld KiB\n", count, blocks,
                renderMs, double(renderMs) / count, rssModels - rssStart);

    // 2. Highlighting every code block, then the same again from the cache.
    CodeHighlighter highlighter;
    for (int pass = 1; pass <= 2; ++pass) {
        clock.restart();
        int pending = static_cast<int>(codes.size());
        // Connected before the first request, so a result signalled during requestHighlight itself
        // is counted too.
        QObject::connect(&highlighter, &CodeHighlighter::highlighted, &app, [&pending] { --pending; });
        for (const QString& code : codes) {
            highlighter.requestHighlight(code, QStringLiteral("py"), CodeTheme::Vs2015);
        }
        // Sleeps until events arrive instead of spinning, and ends once there has been one signal
        // per request.
        while (pending > 0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        // The slot refers to this pass's pending, which goes out of scope here; left connected, it
        // would run in the next pass on a dead variable.
        QObject::disconnect(&highlighter, &CodeHighlighter::highlighted, &app, nullptr);
        std::printf("highlight pass %d: %lld code blocks in %lld ms; RSS %ld KiB\n", pass, qint64(codes.size()),
                    clock.elapsed(), residentKiB());
    }

    // 3. A reply streaming at the end of the conversation: one re-render per chunk.
    const QString reply = message(count * 2 + 1).repeated(3);
    MarkdownBlockModel streaming;
    constexpr int chunks = 200;
    std::vector<double> perChunk;
    for (int i = 1; i <= chunks; ++i) {
        QElapsedTimer chunk;
        chunk.start();
        // Each step passes the whole prefix so far, not just the new part. Multiplying before
        // dividing spreads the rounding: 1500 characters give 7, 15, 22 and so on, and step 200
        // gives the full reply.
        streaming.setMarkdown(reply.left(reply.size() * i / chunks));
        perChunk.push_back(chunk.nsecsElapsed() / 1e6);
    }
    std::sort(perChunk.begin(), perChunk.end());
    // With 200 sorted times, the median is read at index 100 and p95 at index 190.
    std::printf("streaming: %d chunks of a %lld-character reply: median %.3f ms, p95 %.3f ms, max %.3f ms per chunk\n",
                chunks, qint64(reply.size()), perChunk[chunks / 2], perChunk[chunks * 95 / 100], perChunk.back());
    std::printf("peak RSS now %ld KiB\n", residentKiB());
    return 0;
}
