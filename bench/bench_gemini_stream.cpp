// Model reply stream: parse-and-extract throughput on a large recorded stream against a baseline that
// only splits the events and parses them with nlohmann::json (same run, same pieces), and the delay
// from an event's last byte leaving the server to its chunk reaching the consumer (through the real
// HTTP client).
//
//   cmake --build build --target bench_gemini_stream && build/bin/bench_gemini_stream [events]
#include "core/logging/logger_service.h"
#include "core/network/http_client.h"
#include "core/services/http_service.h"
#include "core/services/service_locator.h"
#include "fake_gemini_server.h"
#include "features/chat/data/datasources/gemini_api.h"
#include "features/chat/data/datasources/gemini_data_source.h"
#include "features/chat/data/datasources/gemini_request_builder.h"
#include "features/chat/data/datasources/sse_parser.h"
#include "test_http_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

using namespace zarn;
using namespace zarn::test;

namespace {

// A reply as the service streams it: text events of varied length with multi-byte characters,
// "\r\n" line ends, a function call now and then, and "[DONE]".
QByteArray recordedStream(int events)
{
    QByteArray out;
    const QString words = QStringLiteral("The quick brown fox — naïve café ✓ 日本語 jumps over the lazy dog. ");
    for (int i = 0; i < events; ++i) {
        Json payload = i % 50 == 49
                           ? FakeGeminiServer::functionCallPayload(QStringLiteral("read_file"), Json::parse(R"({"path":"/tmp/x","lines":[1,2,3]})"))
                           : FakeGeminiServer::textPayload(words.repeated(1 + i % 7));
        payload["usageMetadata"] = Json::parse(R"({"promptTokenCount":120,"candidatesTokenCount":40,"totalTokenCount":160})");
        out += "data: " + QByteArray::fromStdString(payload.dump()) + "\r\n\r\n";
    }
    out += "data: [DONE]\r\n\r\n";
    return out;
}

// The floor: cut the stream into events and parse each payload with nlohmann::json, nothing more
// (no checks, no line-end forms but "\r\n", no extraction). Returns the number of payloads parsed.
qsizetype splitAndParse(const QByteArray& stream, qsizetype pieceSize)
{
    std::string buffer;
    qsizetype parsed = 0;
    for (qsizetype at = 0; at < stream.size(); at += pieceSize) {
        buffer.append(stream.constData() + at, std::min<qsizetype>(pieceSize, stream.size() - at));
        size_t start = 0;
        for (size_t end; (end = buffer.find("\r\n\r\n", start)) != std::string::npos; start = end + 4) {
            const std::string_view event(buffer.data() + start, end - start);
            if (!event.starts_with("data: ") || event == "data: [DONE]")
                continue;
            const nlohmann::json payload = nlohmann::json::parse(event.begin() + 6, event.end());
            parsed += payload.is_object();
        }
        buffer.erase(0, start);
    }
    return parsed;
}

// Ours: the reply reader's parser and chunk extraction, fed as the network delivers.
qsizetype parseAndExtract(const QByteArray& stream, qsizetype pieceSize, LoggerService& logger)
{
    qsizetype chunks = 0;
    SseEventParser parser;
    for (qsizetype at = 0; at < stream.size(); at += pieceSize)
        for (const QByteArray& block : parser.feed(QByteArrayView(stream).sliced(at, std::min<qsizetype>(pieceSize, stream.size() - at))))
            chunks += GeminiRequestBuilder::extractSseChunks(block, logger).size();
    for (const QByteArray& block : parser.finish())
        chunks += GeminiRequestBuilder::extractSseChunks(block, logger).size();
    return chunks;
}

template <typename Pass>
double seconds(Pass pass)
{
    QElapsedTimer timer;
    timer.start();
    pass();
    return timer.nsecsElapsed() / 1e9;
}

void throughput(int events)
{
    const QByteArray stream = recordedStream(events);
    auto& logger = serviceLocator().get<LoggerService>();
    const double megabytes = stream.size() / 1e6;
    std::printf("stream: %d events, %.1f MB\n", events, megabytes);
    for (const int pieceSize : {512, 1400, 16384}) {
        constexpr int rounds = 5;
        qsizetype chunks = 0;
        qsizetype parsed = 0;
        // Taken in turns, so that a slower stretch of the machine falls on both; the best pass of each.
        double ours = 1e9;
        double floor = 1e9;
        for (int round = 0; round < rounds; ++round) {
            ours = std::min(ours, seconds([&] { chunks = parseAndExtract(stream, pieceSize, logger); }));
            floor = std::min(floor, seconds([&] { parsed = splitAndParse(stream, pieceSize); }));
        }
        std::printf("pieces of %5d B: parse+extract %7.1f MB/s (%lld chunks), split+parse baseline %7.1f MB/s "
                    "(%lld payloads), ratio ours/baseline (throughput) %.2f\n",
                    pieceSize, megabytes / ours, static_cast<long long>(chunks), megabytes / floor,
                    static_cast<long long>(parsed), floor / ours);
    }
    // The parser alone.
    const double parserAlone = seconds([&] {
        SseEventParser parser;
        for (qsizetype at = 0; at < stream.size(); at += 1400)
            parser.feed(QByteArrayView(stream).sliced(at, std::min<qsizetype>(1400, stream.size() - at)));
    });
    std::printf("parser alone, pieces of 1400 B: %7.1f MB/s\n", megabytes / parserAlone);
}

// The server writes one event every 5 ms; each chunk's delay is measured from the write of its last byte.
void latency(QCoreApplication& app, int events)
{
    TestHttpServer server;
    server.listen();
    QElapsedTimer clock;
    clock.start();
    auto sentAt = std::make_shared<std::vector<qint64>>();
    server.setHandler([&](const TestHttpRequest&, std::shared_ptr<TestHttpResponder> responder) {
        responder->beginStream(200, {{"Content-Type", "text/event-stream"}});
        auto index = std::make_shared<int>(0);
        auto timer = new QTimer(&server);
        QObject::connect(timer, &QTimer::timeout, [=, &clock] {
            if (*index == events) {
                responder->endStream();
                timer->deleteLater();
                return;
            }
            const QByteArray event = FakeGeminiServer::sseEvent(FakeGeminiServer::textPayload(QStringLiteral("token %1 ✓").arg(*index)));
            // Everything but the closing blank line first, so the delay counts from the very last byte.
            responder->writeChunk(event.left(event.size() - 1));
            sentAt->push_back(clock.nsecsElapsed());
            responder->writeChunk(event.right(1));
            ++*index;
        });
        timer->start(5);
    });
    GeminiApi::setEndpoint(GeminiApi::Endpoint::fromUrl(server.baseUrl()));
    HttpService http;
    HttpClient::Dependencies dependencies;
    dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    dependencies.debugLogging = [] { return false; };
    dependencies.environmentBackendUrl = [] { return QString(); };
    http.init(std::move(dependencies), server.baseUrl());
    GeminiDataSource gemini(http, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("bench-key"); },
                            serviceLocator().get<LoggerService>());

    std::vector<qint64> delays;
    auto consume = [&]() -> QCoro::Task<> {
        auto stream = gemini.sendMessageStream({}, QStringLiteral("Hi"), QString());
        while (auto chunk = co_await stream->next()) {
            const qint64 now = clock.nsecsElapsed();
            if (delays.size() < sentAt->size())
                delays.push_back(now - (*sentAt)[delays.size()]);
        }
        app.quit();
    };
    auto running = consume();
    app.exec();
    std::sort(delays.begin(), delays.end());
    const auto at = [&](double q) { return delays.empty() ? 0.0 : delays[std::min(delays.size() - 1, size_t(q * delays.size()))] / 1e3; };
    std::printf("last byte -> chunk delivered (%zu chunks over loopback): p50 %.0f us, p90 %.0f us, p99 %.0f us, max %.0f us\n",
                delays.size(), at(0.5), at(0.9), at(0.99), at(1.0));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    serviceLocator().get<LoggerService>().init(LogLevel::Warning);
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    const int events = argc > 1 ? std::atoi(argv[1]) : 20000;
    throughput(events);
    latency(app, 400);
    return 0;
}
