// The shared HTTP client against real loopback servers: credentials, redirects, error texts,
// streaming, downloads and multipart uploads.
#include "core/errors/exceptions.h"
#include "core/network/http_client.h"
#include "core/network/http_errors.h"
#include "core/services/http_service.h"
#include "await_task.h"
#include "core/services/service_locator.h"
#include "log_capture.h"
#include "test_http_server.h"

#include <QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zarn;
using namespace zarn::test;
using namespace std::chrono_literals;
using Kind = HttpClientException::Kind;

// Lets the enum serve as a column type in QTest's data tables: errorTexts_data stores a Kind per
// row and errorTexts fetches it back. The macro has to stand at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(zarn::HttpClientException::Kind)

namespace {

// The three values differ from one another, so a failed comparison or a hit in the log shows which
// one went astray. cleanup() searches the captured log for each of them after every test.
const QString kBackendKey = QStringLiteral("zk-live-4f9a1c0e7b2d5a38");
const QString kBearer = QStringLiteral("tok-8e1f6b3a9c2d4e70");
const QString kQueryKey = QStringLiteral("qk-1b2c3d4e5f607182");

// The project exception inside a client error, as (type, message, code, status).
struct Converted {
    QString type;
    QString message;
    QString code;
    // -1 means that no HTTP status exists, which is what the rows for network failures expect.
    int status = -1;
};

// Rethrows the wrapped exception, since a catch clause is the only way to see the type inside an
// exception_ptr. A missing code becomes an empty string and a missing status -1, so the rows of
// errorTexts_data can hold plain values. Any further type gives "other", which no row expects, so
// it shows up as a failed comparison.
Converted converted(const HttpClientException& error)
{
    try {
        std::rethrow_exception(error.converted());
    } catch (const ServerException& e) {
        return {QStringLiteral("server"), e.message(), e.code().value_or(QString()), e.statusCode().value_or(-1)};
    } catch (const NetworkException& e) {
        return {QStringLiteral("network"), e.message(), e.code().value_or(QString()), -1};
    } catch (...) {
    }
    return {QStringLiteral("other"), {}, {}, -1};
}

// Port 0 makes the system choose a free port. Closing the probe leaves a number with no listener
// behind it, so the "refused" scenario meets a refused connection rather than a silent one.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Frames a body in HTTP chunked encoding, with each size in hexadecimal. 120 bytes with a
// chunkSize of 50 give sizes 32, 32 and 14, then the closing zero chunk; an empty body gives the
// closing chunk alone. chunkSize must be positive or the loop never advances.
QByteArray chunked(const QByteArray& body, int chunkSize)
{
    QByteArray out;
    for (int i = 0; i < body.size(); i += chunkSize) {
        const QByteArray part = body.mid(i, chunkSize);
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// Writes the slices one by one, a few milliseconds apart.
void writeSlowly(std::shared_ptr<TestHttpResponder> responder, QList<QByteArray> slices, int* written = nullptr,
                 std::function<void()> afterLast = {})
{
    // The timer has no parent and outlives this call, so it deletes itself when the slices run
    // out. Its lambda copies the responder and the slices, which keeps both alive until then; the
    // int behind written is not copied and must outlive the timer.
    auto timer = new QTimer;
    timer->setInterval(15);
    // The lambda's copies are const, so the position sits behind a shared pointer where each tick
    // can advance it.
    auto index = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        // The end is noticed on the tick after the last write, so afterLast runs one interval
        // later. Two slices go out at about 15 and 30 ms, and afterLast follows at about 45 ms.
        if (*index >= slices.size()) {
            timer->stop();
            timer->deleteLater();
            if (afterLast)
                afterLast();
            return;
        }
        // The index moves on before it is copied to written, so written holds the number of slices
        // handed over so far: 1 after the first.
        responder->writeRaw(slices[(*index)++]);
        if (written)
            *written = *index;
    });
    timer->start();
}

// The last slice may be shorter: 20 bytes cut by 7 give 7, 7 and 6. The size must be positive, as
// in chunked().
QList<QByteArray> slicesOf(const QByteArray& bytes, int size)
{
    QList<QByteArray> out;
    for (int i = 0; i < bytes.size(); i += size)
        out << bytes.mid(i, size);
    return out;
}

}  // namespace

// QTest runs each private slot as a test, or once per row where a matching _data slot exists, with
// init() and cleanup() around every run. The network tests compare two views of one exchange: what
// the loopback servers recorded and what the client handed to its caller. The members feed the
// client's callbacks, so a test can change secrets, logging or the environment's backend while a
// client is in use.
class TestHttpClient : public QObject {
    Q_OBJECT

    QHash<QString, QString> m_secrets;
    bool m_debug = true;
    QString m_environmentBackend;
    std::unique_ptr<LogCapture> m_log;

    // The callbacks capture this and read the members when called, not when the client is built.
    // That is why tests may edit m_secrets or m_debug between two requests of the same client, and
    // why a client must not outlive the test object.
    std::unique_ptr<HttpClient> makeClient(const QString& baseUrl, HttpTimeouts timeouts = {})
    {
        HttpClient::Dependencies dependencies;
        // A QCoro task starts running at once and this body never suspends, so the key reference
        // is read before the call returns to its caller.
        dependencies.readSecret = [this](const QString& key) -> QCoro::Task<std::optional<QString>> {
            // A stored empty string and a missing entry are different answers here;
            // storedKeysAreReadForEachRequest relies on both.
            if (m_secrets.contains(key))
                co_return m_secrets.value(key);
            co_return std::nullopt;
        };
        dependencies.debugLogging = [this] { return m_debug; };
        dependencies.environmentBackendUrl = [this] { return m_environmentBackend; };
        return std::make_unique<HttpClient>(std::move(dependencies), baseUrl, timeouts);
    }

    static void answerOk(const TestHttpRequest&, std::shared_ptr<TestHttpResponder> responder)
    {
        responder->respondJson(200, "{\"ok\":true}");
    }

    // The two headers are expected together or not at all. X-Skip-Auth is an instruction to the
    // client, so it must not reach a server in either case. By default a failed check returns from
    // this helper only: the test is marked as failed, but its caller goes on.
    static void checkCredentials(const TestHttpRequest& request, bool expected)
    {
        QVERIFY(!request.hasHeader("X-Skip-Auth"));
        if (expected) {
            QCOMPARE(request.header("X-API-KEY"), kBackendKey.toUtf8());
            QCOMPARE(request.header("Authorization"), "Bearer " + kBearer.toUtf8());
        } else {
            QVERIFY(!request.hasHeader("X-API-KEY"));
            QVERIFY(!request.hasHeader("Authorization"));
        }
    }

private Q_SLOTS:
    // Runs before every test and every data row, so changes made by one run do not reach the next.
    void init()
    {
        // The storage names and header names cross over: the value stored as zarn_api_key is sent
        // in the X-API-KEY header, while the value stored as X-API-KEY is sent as the
        // Authorization bearer token.
        m_secrets = {{QStringLiteral("zarn_api_key"), kBackendKey}, {QStringLiteral("X-API-KEY"), kBearer}};
        m_debug = true;
        // The .invalid domain is reserved and matches none of the loopback servers. Credentials
        // therefore depend on the base URL alone, unless a test puts another address here.
        m_environmentBackend = QStringLiteral("http://backend.invalid");
        // A new capture for each run lets tests count log lines exactly.
        m_log = std::make_unique<LogCapture>();
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    }

    // Nothing any test here did may put a key or token into the log.
    void cleanup()
    {
        for (const QString& secret : {kBackendKey, kBearer, kQueryKey})
            QVERIFY2(!m_log->anyContains(secret), qPrintable(secret + QStringLiteral(" reached the log")));
        m_log.reset();
    }

    void resolvesTargets_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("target");
        // Holds names and values in turn, so one pair takes two entries.
        QTest::addColumn<QStringList>("query");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slashes on both sides") << "http://h:1/api/" << "/projects" << QStringList() << "http://h:1/api/projects";
        QTest::newRow("slashes on neither side") << "http://h:1/api" << "projects" << QStringList() << "http://h:1/api/projects";
        QTest::newRow("absolute URL kept") << "http://h:1/api" << "https://other.example/v1?a=1" << QStringList()
                                           << "https://other.example/v1?a=1";
        // The query already in the URL stays and the new pair follows after an ampersand. Reserved
        // characters in the value must be escaped or they would change the query's structure: the
        // plus becomes %2B, the ampersand %26, the space %20, and é its two UTF-8 bytes, %C3%A9.
        QTest::newRow("query encoded, appended") << "http://h:1" << "https://other.example/v1?a=1"
                                                 << QStringList{"key", "a+b&c=d /é"}
                                                 << "https://other.example/v1?a=1&key=a%2Bb%26c%3Dd%20%2F%C3%A9";
    }

    void resolvesTargets()
    {
        QFETCH(QString, base);
        QFETCH(QString, target);
        QFETCH(QStringList, query);
        QFETCH(QString, expected);
        auto client = makeClient(base);
        HttpQuery pairs;
        // Steps through the list two entries at a time. The row with {"key", "a+b&c=d /é"} yields
        // one pair, and an empty list yields none.
        for (int i = 0; i + 1 < query.size(); i += 2)
            pairs.emplace_back(query[i], query[i + 1]);
        // FullyEncoded keeps the percent escapes in the text; the default form of toString()
        // decodes some of them and would hide an encoding difference.
        QCOMPARE(client->resolve(target, pairs).toString(QUrl::FullyEncoded), expected);
    }

    // The names in braces stand for server addresses. Ports are chosen only when the servers start
    // to listen, so the test fills them in afterwards.
    void credentialsGoOnlyToBackendHosts_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("skipAuth");
        QTest::addColumn<bool>("environmentIsOther");
        QTest::addColumn<bool>("expected");
        QTest::newRow("relative path") << "/api/projects" << false << false << true;
        QTest::newRow("absolute backend URL") << "{backend}/api/projects" << false << false << true;
        QTest::newRow("marked X-Skip-Auth") << "/api/projects" << true << false << false;
        QTest::newRow("another host") << "{other}/v1/models" << false << false << false;
        QTest::newRow("another host, marked") << "{other}/v1/models" << true << false << false;
        // Here the base URL still names the first server, yet the second gets the credentials
        // because the environment names it as a backend.
        QTest::newRow("environment's backend host") << "{other}/api/mcp" << false << true << true;
        // Only the backend's own origin: the same machine under another name or on another port is
        // another program.
        QTest::newRow("loopback host name") << "{localhost}/api/projects" << false << false << false;
        // Same address as the backend, so only the port tells the two apart.
        QTest::newRow("backend host, another port") << "{sameHost}/api/projects" << false << false << false;
    }

    void credentialsGoOnlyToBackendHosts()
    {
        QFETCH(QString, target);
        QFETCH(bool, skipAuth);
        QFETCH(bool, environmentIsOther);
        QFETCH(bool, expected);
        TestHttpServer backend;
        TestHttpServer other;
        TestHttpServer sameHost;
        QVERIFY(backend.listen());
        QVERIFY(other.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        QVERIFY(sameHost.listen());
        backend.setHandler(answerOk);
        other.setHandler(answerOk);
        sameHost.setHandler(answerOk);
        if (environmentIsOther)
            m_environmentBackend = other.baseUrl();
        // replace() changes the string in place and returns it, so the calls chain. Relative
        // targets contain no placeholder and pass through unchanged; the client then resolves them
        // against its base URL.
        target.replace(QLatin1String("{backend}"), backend.baseUrl())
            .replace(QLatin1String("{other}"), other.baseUrl())
            .replace(QLatin1String("{localhost}"), QStringLiteral("http://localhost:%1").arg(backend.port()))
            .replace(QLatin1String("{sameHost}"), sameHost.baseUrl());

        auto client = makeClient(backend.baseUrl());
        HttpRequestOptions options;
        if (skipAuth)
            options.headers.emplace_back(QStringLiteral("X-Skip-Auth"), QStringLiteral("true"));
        const HttpResponse response = awaitTask(client->get(target, options));
        QCOMPARE(response.statusCode, 200);
        QCOMPARE(response.data, Json::parse(R"({"ok":true})"));
        // Finds the server that received the request. The count on the next line proves that
        // exactly one request was made in total, so a repeated or misdirected one cannot go
        // unnoticed.
        const auto& requests = !backend.requests().isEmpty() ? backend.requests()
                             : !other.requests().isEmpty()   ? other.requests()
                                                             : sameHost.requests();
        QCOMPARE(backend.requests().size() + other.requests().size() + sameHost.requests().size(), qsizetype(1));
        checkCredentials(requests.first(), expected);
        // The test sets no Accept header, so this value is the client's own default.
        QCOMPARE(requests.first().header("Accept"), QByteArray("application/json"));
    }

    // Covers the two ways a credential can be absent: the token's entry is removed, while the
    // key's entry stays with an empty value. Both headers must disappear from the second request,
    // although the client is the same one that sent them in the first.
    void storedKeysAreReadForEachRequest()
    {
        TestHttpServer backend;
        QVERIFY(backend.listen());
        backend.setHandler(answerOk);
        auto client = makeClient(backend.baseUrl());
        awaitTask(client->get(QStringLiteral("/a")));
        m_secrets.remove(QStringLiteral("X-API-KEY"));
        m_secrets[QStringLiteral("zarn_api_key")] = QString();
        awaitTask(client->get(QStringLiteral("/b")));
        checkCredentials(backend.requests()[0], true);
        checkCredentials(backend.requests()[1], false);
    }

    // A change of base URL has two effects, checked in turn: relative paths go to the new server
    // with credentials, and the old server, now addressed by a full URL, no longer counts as a
    // backend.
    void newBaseUrlMovesPathsAndTheBackendHost()
    {
        TestHttpServer first;
        TestHttpServer second;
        QVERIFY(first.listen());
        QVERIFY(second.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        first.setHandler(answerOk);
        second.setHandler(answerOk);
        auto client = makeClient(first.baseUrl());
        client->setBaseUrl(second.baseUrl());
        awaitTask(client->get(QStringLiteral("/api/projects")));
        awaitTask(client->get(first.url(QStringLiteral("/old")).toString()));
        QCOMPARE(second.requests().size(), 1);
        checkCredentials(second.requests()[0], true);
        QCOMPARE(first.requests().size(), 1);
        checkCredentials(first.requests()[0], false);
    }

    void redirectsNeverCarryCredentialsToAnotherHost()
    {
        TestHttpServer backend;
        TestHttpServer other;
        QVERIFY(backend.listen());
        QVERIFY(other.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        // Three paths answer with redirects. Every other path echoes its path, method and body as
        // JSON, so the caller's response shows how the last hop was sent. The body is spliced in
        // unquoted and must itself be JSON; an empty one becomes null.
        backend.setHandler([&](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
            if (request.path() == "/away")
                responder->respond(302, {}, {{"Location", other.url(QStringLiteral("/landed")).toEncoded()}});
            else if (request.path() == "/moved")
                responder->respond(307, {}, {{"Location", "/moved-here"}});
            else if (request.path() == "/see-other")
                responder->respond(303, {}, {{"Location", "/result"}});
            else
                responder->respondJson(200, "{\"at\":\"" + request.path() + "\",\"method\":\"" + request.method +
                                                "\",\"body\":" + (request.body.isEmpty() ? "null" : request.body) + "}");
        });
        other.setHandler([&](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
            if (request.path() == "/to-backend")
                responder->respond(302, {}, {{"Location", backend.url(QStringLiteral("/landed")).toEncoded()}});
            else
                responder->respondJson(200, "{\"at\":\"other\"}");
        });
        auto client = makeClient(backend.baseUrl());

        // Backend to another host: the other host sees neither header, nor the caller's cookie.
        HttpRequestOptions withCookie;
        // A header supplied by the caller rather than by the client, to show that the redirect
        // drops more than the client's own credentials.
        withCookie.headers.emplace_back(QStringLiteral("Cookie"), QStringLiteral("session=abc"));
        HttpResponse response = awaitTask(client->get(QStringLiteral("/away"), withCookie));
        // response.url is the address reached after the redirect, not the one asked for.
        QCOMPARE(response.url.host(), QStringLiteral("127.0.0.2"));
        QCOMPARE(other.requests().size(), 1);
        checkCredentials(backend.requests().last(), true);
        checkCredentials(other.requests().last(), false);
        QVERIFY(!other.requests().last().hasHeader("Cookie"));

        // Within the backend: credentials, method and body stay.
        response = awaitTask(client->post(QStringLiteral("/moved"), Json::parse(R"({"n":1})")));
        // The Location was only a path, so it had to be resolved against the backend's address.
        // Status 307 requires the same method and body on the next hop.
        QCOMPARE(response.data, Json::parse(R"({"at":"/moved-here","method":"POST","body":{"n":1}})"));
        checkCredentials(backend.requests().last(), true);

        // 303 turns a POST into a GET without body.
        response = awaitTask(client->post(QStringLiteral("/see-other"), Json::parse(R"({"n":1})")));
        QCOMPARE(response.data, Json::parse(R"({"at":"/result","method":"GET","body":null})"));

        // Another host sending the request on to the backend does not earn it the credentials.
        response = awaitTask(client->get(other.url(QStringLiteral("/to-backend")).toString()));
        // The last hop does reach the backend, yet without credentials. Looking at the final host
        // alone would have added them; where the request began has to count as well.
        QCOMPARE(backend.requests().last().path(), QByteArray("/landed"));
        checkCredentials(backend.requests().last(), false);
    }

    // The server rows fix an order of sources for the text: a message in the body, then the
    // message of an error object, then a text body, then the status text, and last a general
    // sentence. A value of the wrong type is passed over, so a numeric message with status 422
    // gives "Unprocessable Entity".
    void errorTexts_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");
        const QString noInternet = QStringLiteral("No internet connection. Please check your network.");
        const QString timeout = QStringLiteral("Connection timeout. Please check your internet connection.");
        QTest::newRow("body message") << "json-message" << Kind::BadResponse << "server" << "Project not found" << "" << 404;
        QTest::newRow("body error object") << "error-object" << Kind::BadResponse << "server" << "Invalid key format" << "" << 400;
        QTest::newRow("text body") << "text" << Kind::BadResponse << "server" << "Upstream exploded" << "" << 500;
        QTest::newRow("no body, status text") << "empty" << Kind::BadResponse << "server" << "Service Unavailable" << "" << 503;
        QTest::newRow("no body, no status text") << "bare" << Kind::BadResponse << "server" << "Server error occurred" << "" << 500;
        QTest::newRow("message not text") << "message-number" << Kind::BadResponse << "server" << "Unprocessable Entity" << "" << 422;
        QTest::newRow("error not an object") << "error-text" << Kind::BadResponse << "server" << "Bad Request" << "" << 400;
        QTest::newRow("body is a list") << "list" << Kind::BadResponse << "server" << "Bad Request" << "" << 400;
        QTest::newRow("refused port") << "refused" << Kind::ConnectionError << "network" << noInternet << "NO_INTERNET" << -1;
        QTest::newRow("never answers") << "silent" << Kind::ReceiveTimeout << "network" << timeout << "TIMEOUT" << -1;
        QTest::newRow("cancelled") << "cancel" << Kind::Cancel << "network" << "Request cancelled" << "CANCELLED" << -1;
        // The one row whose text contains the address, with the key's value replaced by asterisks.
        // {base} is filled in by the test, because the port is not known here.
        QTest::newRow("dropped connection")
            << "dropped" << Kind::Unknown << "network"
            << "Network error: The server closed the connection (GET {base}/api/items?key=***)" << "" << -1;
    }

    void errorTexts()
    {
        QFETCH(QString, scenario);
        QFETCH(Kind, kind);
        QFETCH(QString, type);
        QFETCH(QString, message);
        QFETCH(QString, code);
        QFETCH(int, status);
        TestHttpServer server;
        QVERIFY(server.listen());
        // Lives outside the handler, so the responder of a request that gets no answer still
        // exists while the client waits.
        std::shared_ptr<TestHttpResponder> held;
        server.setHandler([&](const TestHttpRequest&, std::shared_ptr<TestHttpResponder> responder) {
            // Used by the message-number branch alone: it calls respond() to set the status text
            // itself and so has to name the content type too.
            const QList<QPair<QByteArray, QByteArray>> json{{"Content-Type", "application/json"}};
            if (scenario == QLatin1String("json-message"))
                responder->respondJson(404, R"({"message":"Project not found","error":{"message":"other"}})");
            else if (scenario == QLatin1String("error-object"))
                responder->respondJson(400, R"({"error":{"code":7,"message":"Invalid key format"}})");
            else if (scenario == QLatin1String("text"))
                responder->respond(500, "Upstream exploded", {{"Content-Type", "text/plain; charset=utf-8"}});
            else if (scenario == QLatin1String("empty"))
                responder->respond(503);
            else if (scenario == QLatin1String("bare"))
                responder->respond(500, {}, {}, QByteArray(""));
            else if (scenario == QLatin1String("message-number"))
                responder->respond(422, R"({"message":42})", json, "Unprocessable Entity");
            else if (scenario == QLatin1String("error-text"))
                responder->respondJson(400, R"({"error":"nope"})");
            else if (scenario == QLatin1String("list"))
                responder->respondJson(400, "[1,2]");
            else if (scenario == QLatin1String("dropped"))
                responder->closeConnection();
            else
                held = responder;  // silent, cancel: never answered
        });
        // The refused scenario points the client at a port without a listener, and the server
        // above stays unused.
        const QString base = scenario == QLatin1String("refused")
                                 ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort())
                                 : server.baseUrl();
        // The short limit keeps the silent scenario quick. The cancel scenario fires after 100 ms,
        // well before these 300 ms, so it ends as Cancel and not as a timeout.
        auto client = makeClient(base, HttpTimeouts::all(300ms));
        HttpRequestOptions options;
        if (scenario == QLatin1String("cancel")) {
            options.cancelToken = std::make_shared<HttpCancelToken>();
            // The token is the timer's context object, so the call is dropped if the token is
            // destroyed first; options holds it until the test ends.
            QTimer::singleShot(100, options.cancelToken.get(), &HttpCancelToken::cancel);
        }
        // The key travels in the query on purpose, so that the error text, the log line and
        // cleanup() can all be checked for its value.
        const auto error = thrownBy<HttpClientException>(client->get(QStringLiteral("/api/items?key=") + kQueryKey, options));
        QVERIFY(error.has_value());
        QCOMPARE(error->kind(), kind);
        const Converted mapped = converted(*error);
        QCOMPARE(mapped.type, type);
        QCOMPARE(mapped.message, QString(message).replace(QLatin1String("{base}"), base));
        QCOMPARE(mapped.code, code);
        QCOMPARE(mapped.status, status);
        // The response is read only for this kind, the one where a server answered with a status.
        if (kind == Kind::BadResponse)
            QCOMPARE(error->response()->statusCode, status);
        // Every failure is logged once, with the masked address.
        const QString line = QStringLiteral("✗ GET %1/api/items?key=***").arg(base);
        // Compares whole log entries, so a second report of the same failure, or one with the key
        // left readable, would break the count of one.
        QCOMPARE(m_log->messages().count(line), 1);
        QVERIFY(!error->message().contains(kQueryKey));
    }

    void debugOffLogsOnlyFailures()
    {
        m_debug = false;
        TestHttpServer server;
        QVERIFY(server.listen());
        server.setHandler([](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
            if (request.path() == "/ok")
                responder->respondJson(200, "{}");
            else
                responder->respondJson(500, "{}");
        });
        auto client = makeClient(server.baseUrl());
        awaitTask(client->post(QStringLiteral("/ok"), Json::object()));
        // A successful request must add no entry at all while debug logging is off.
        QCOMPARE(m_log->entries().size(), size_t(0));
        QVERIFY(thrownBy<HttpClientException>(client->get(QStringLiteral("/bad"))));
        // Compares the complete list, so the failure has to be the only entry, including for the
        // successful request before it.
        QCOMPARE(m_log->messages(), QStringList{QStringLiteral("✗ GET %1/bad").arg(server.baseUrl())});

        // With the switch on, the request line shows its headers masked.
        m_debug = true;
        awaitTask(client->post(QStringLiteral("/ok"), Json::parse(R"({"password":"hunter22"})")));
        QVERIFY(m_log->contains(QStringLiteral("→ POST %1/ok").arg(server.baseUrl())));
        QVERIFY(m_log->contains(QStringLiteral("← 200 %1/ok").arg(server.baseUrl())));
        QVERIFY(!m_log->contains(QStringLiteral("hunter22")));
    }

    void streamDeliversPiecesAsTheyArrive()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        QByteArray events;
        for (int i = 0; i < 8; ++i)
            events += "data: {\"n\":" + QByteArray::number(i) + ",\"text\":\"é€\"}\r\n\r\n";
        int written = 0;
        // The cuts ignore all structure. Each event is 32 bytes, so the 256 bytes become five
        // chunks of 50 and one of 6, and the border at byte 150 falls inside the two-byte é of the
        // event with n equal to 4. The 7-byte slices then split headers and chunk sizes as well,
        // so the client has to reassemble across reads.
        const QList<QByteArray> slices = slicesOf(
            "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(events, 50), 7);
        server.setHandler([&](const TestHttpRequest&, std::shared_ptr<TestHttpResponder> responder) {
            writeSlowly(responder, slices, &written);
        });
        // The target below is a full URL, so this unreachable base is never contacted.
        auto client = makeClient(QStringLiteral("http://backend.invalid"));
        HttpRequest request;
        request.method = "POST";
        request.target = server.url(QStringLiteral("/v1/stream?alt=sse&key=") + kQueryKey).toString();
        request.json = Json::parse(R"({"contents":[]})");
        request.options.headers = {{QStringLiteral("X-Skip-Auth"), QStringLiteral("true")},
                                   {QStringLiteral("Accept"), QStringLiteral("text/event-stream")}};
        auto stream = client->stream(request);
        // Stays -1 until a piece arrives; afterwards it holds the number of slices written by
        // then.
        int writtenAtFirstPiece = -1;
        // The lambda is a temporary that holds its captures by reference. It lives until the end
        // of this full expression, and awaitTask finishes the coroutine within it, so the captures
        // stay valid across every suspension.
        const QList<QByteArray> pieces = awaitTask([&]() -> QCoro::Task<QList<QByteArray>> {
            QList<QByteArray> out;
            co_await stream->open();
            while (auto piece = co_await stream->next()) {
                if (out.isEmpty())
                    writtenAtFirstPiece = written;
                out << *piece;
            }
            co_return out;
        }());
        // Piece borders are not part of the contract, only the joined bytes are. They must equal
        // the events without the chunk framing.
        QCOMPARE(pieces.join(), events);
        QVERIFY2(pieces.size() > 3, qPrintable(QString::number(pieces.size())));
        // The first piece reached the caller while the server still had slices to send, which a
        // client that gathers the whole body first could not manage.
        QVERIFY(writtenAtFirstPiece < slices.size());
        QCOMPARE(stream->head().statusCode, 200);
        const TestHttpRequest& sent = server.requests().first();
        QCOMPARE(sent.header("Accept"), QByteArray("text/event-stream"));
        checkCredentials(sent, false);
    }

    void streamErrorStatusKeepsItsBody()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.setHandler([](const TestHttpRequest&, std::shared_ptr<TestHttpResponder> responder) {
            responder->respondJson(400, R"({"error":{"code":400,"message":"API key not valid","status":"INVALID_ARGUMENT"}})");
        });
        auto client = makeClient(server.baseUrl());
        HttpRequest request;
        request.method = "POST";
        request.target = QStringLiteral("/v1/stream");
        request.options.headers = {{QStringLiteral("X-Skip-Auth"), QStringLiteral("1")}};
        auto stream = client->stream(request);
        // The failure comes from open(), before any call to next(), so a caller never mistakes an
        // error body for stream data.
        const auto error = thrownBy<HttpClientException>(stream->open());
        QVERIFY(error);
        QCOMPARE(error->kind(), Kind::BadResponse);
        QCOMPARE(error->response()->statusCode, 400);
        // The body is available both parsed and as raw bytes, so callers can read fields that the
        // general message leaves out.
        QCOMPARE(error->response()->body->at("error").at("status").get<std::string>(), "INVALID_ARGUMENT");
        QVERIFY(error->response()->rawBody.contains("API key not valid"));
        QCOMPARE(converted(*error).message, QStringLiteral("API key not valid"));
    }

    void streamCancelStopsAtOnceAndClosesTheConnection()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        std::shared_ptr<TestHttpResponder> held;
        server.setHandler([&](const TestHttpRequest&, std::shared_ptr<TestHttpResponder> responder) {
            held = responder;
            // Sends the head and one chunk but no end, so the stream stays open until the client
            // closes it.
            responder->beginStream(200, {{"Content-Type", "text/event-stream"}});
            responder->writeChunk("data: one\n\n");
        });
        auto client = makeClient(server.baseUrl());
        HttpRequest request;
        request.target = QStringLiteral("/events");
        auto stream = client->stream(request);
        // Must exist before the stream starts, because a spy records only the signals emitted
        // after its creation.
        QSignalSpy closed(&server, &TestHttpServer::connectionClosed);
        QList<QByteArray> pieces;
        std::optional<HttpClientException> error;
        awaitTask([&]() -> QCoro::Task<> {
            co_await stream->open();
            try {
                while (auto piece = co_await stream->next()) {
                    pieces << *piece;
                    // Waits 20 ms so that the loop is already inside the following next() call.
                    // The late chunk and the cancel happen in one callback, with no return to the
                    // event loop between them, so the client cannot read the chunk before it is
                    // cancelled.
                    QTimer::singleShot(20, stream.get(), [&] {
                        held->writeChunk("data: late\n\n");
                        stream->cancel();
                    });
                }
            } catch (const HttpClientException& e) {
                error = e;
            }
        }());
        // The late chunk must not appear, even though it was written before the cancel.
        QCOMPARE(pieces, QList<QByteArray>{"data: one\n\n"});
        QVERIFY(error);
        QCOMPARE(error->kind(), Kind::Cancel);
        QCOMPARE(converted(*error).message, QStringLiteral("Request cancelled"));
        // The count is checked first because wait() sees only later signals, and the connection
        // may have closed already.
        QVERIFY(closed.count() > 0 || closed.wait(2000));
        QVERIFY(!held->isOpen());

        // A token cancelled before the request starts stops it before anything is sent.
        HttpRequestOptions options;
        options.cancelToken = std::make_shared<HttpCancelToken>();
        options.cancelToken->cancel();
        // The server's request count is compared before and after, to prove that the cancelled
        // request never arrived.
        const int before = server.requests().size();
        const auto early = thrownBy<HttpClientException>(client->get(QStringLiteral("/events"), options));
        QVERIFY(early);
        QCOMPARE(early->kind(), Kind::Cancel);
        QCOMPARE(server.requests().size(), before);
    }

    // The head and one piece arrive in time, so the limit has to cover the gaps between pieces as
    // well as the wait for the head. Data received before the silence still reaches the caller.
    void streamTimesOutWhenTheServerFallsSilent()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        std::shared_ptr<TestHttpResponder> held;
        server.setHandler([&](const TestHttpRequest&, std::shared_ptr<TestHttpResponder> responder) {
            held = responder;
            responder->beginStream(200);
            responder->writeChunk("first");
        });
        auto client = makeClient(server.baseUrl(), HttpTimeouts::all(300ms));
        HttpRequest request;
        request.target = QStringLiteral("/events");
        auto stream = client->stream(request);
        QByteArray received;
        const auto error = thrownBy<HttpClientException>([&]() -> QCoro::Task<> {
            co_await stream->open();
            while (auto piece = co_await stream->next())
                received += *piece;
        }());
        QCOMPARE(received, QByteArray("first"));
        QVERIFY(error);
        QCOMPARE(error->kind(), Kind::ReceiveTimeout);
        QCOMPARE(converted(*error).code, QStringLiteral("TIMEOUT"));
    }

    void downloadWritesTheFileWithProgress()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        QByteArray content;
        // Produces 80000 bytes of counted groups: "000," to "096,", then "000," again. The pattern
        // repeats every 388 bytes, which does not divide the slice size of 16384, so swapped
        // slices would show in the comparison.
        for (int i = 0; i < 20000; ++i)
            content += QByteArray::number(i % 97).rightJustified(3, '0') + ',';
        server.setHandler([&](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
            const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: "
                                    + QByteArray::number(content.size()) + "\r\n\r\n";
            // The head promises 80000 bytes, but only 1000 follow before the connection closes, so
            // the client can tell from Content-Length that the body is incomplete.
            if (request.path() == "/broken.zip")
                writeSlowly(responder, {head, content.left(1000)}, nullptr, [responder] { responder->closeConnection(); });
            else
                writeSlowly(responder, QList<QByteArray>{head} + slicesOf(content, 16384));
        });
        QTemporaryDir dir;
        auto client = makeClient(server.baseUrl());
        QList<QPair<qint64, qint64>> progress;
        HttpRequestOptions options;
        options.onReceiveProgress = [&](qint64 received, qint64 total) { progress.append({received, total}); };
        // The packages folder does not exist in the new temporary directory, so the download has
        // to create it.
        const QString path = dir.filePath(QStringLiteral("packages/server.zip"));
        const HttpResponse response = awaitTask(client->download(QStringLiteral("/server.zip"), path, options));
        QCOMPARE(response.statusCode, 200);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        QVERIFY(progress.size() > 2);
        // The total comes from Content-Length, and the final report must show it as reached: 80000
        // of 80000.
        QCOMPARE(progress.last(), (QPair<qint64, qint64>(content.size(), content.size())));
        // Strictly greater, so a report that repeats the previous count fails too.
        for (int i = 1; i < progress.size(); ++i)
            QVERIFY(progress[i].first > progress[i - 1].first);

        // A download cut short leaves no file behind.
        const QString brokenPath = dir.filePath(QStringLiteral("broken.zip"));
        QVERIFY(thrownBy<HttpClientException>(client->download(QStringLiteral("/broken.zip"), brokenPath)));
        QVERIFY(!QFile::exists(brokenPath));
        // Lists every file at the top level, so a partial file under some other name would be
        // found as well. The packages folder is not listed, because only files are asked for.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }

    void serviceOwnsOneClient()
    {
        TestHttpServer first;
        TestHttpServer second;
        QVERIFY(first.listen());
        QVERIFY(second.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        first.setHandler(answerOk);
        second.setHandler(answerOk);
        HttpService service;
        // Asking for the client before init() is a misuse by the caller and must throw rather than
        // return something unusable.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, service.client());
        HttpClient::Dependencies dependencies;
        // Unlike the callback in makeClient, this one gives an empty string for an unknown key.
        // Both keys are present here, so the difference does not matter to this test.
        dependencies.readSecret = [this](const QString& key) -> QCoro::Task<std::optional<QString>> {
            co_return m_secrets.value(key);
        };
        // Only readSecret is set, so the requests below also show that the client works with the
        // other two callbacks left empty.
        service.init(std::move(dependencies), first.baseUrl());
        // A second init() is refused, and the requests that follow show the first setup still in
        // force.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, service.init(HttpClient::Dependencies{}, first.baseUrl()));
        awaitTask(service.post(QStringLiteral("/v1/chat"), Json::object(), {{QStringLiteral("alt"), QStringLiteral("sse")}}));
        QCOMPARE(first.requests().first().target, QByteArray("/v1/chat?alt=sse"));
        service.updateBaseUrl(second.baseUrl());
        awaitTask(service.post(QStringLiteral("/v1/chat")));
        QCOMPARE(second.requests().size(), 1);
        // The new address gets the credentials without another init(), so the secret reader stays
        // in place when the base URL changes.
        checkCredentials(second.requests().first(), true);
    }

    void multipartUploadKeepsItsOwnContentType()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.setHandler([](const TestHttpRequest&, std::shared_ptr<TestHttpResponder> responder) {
            responder->respondJson(201, R"({"id":"att-1"})");
        });
        auto client = makeClient(server.baseUrl());
        MultipartForm form;
        form.addField(QStringLiteral("description"), QStringLiteral("Quarterly \"report\""));
        // The content looks like multipart framing, with line breaks and leading dashes, and the
        // zero bytes added below would end a C string. Subtracting one from sizeof drops the
        // literal's own terminator.
        static constexpr char kHead[] = "PK\x03\x04 binary \r\n--not-a-boundary\r\n";
        const QByteArray fileBytes = QByteArray(kHead, sizeof(kHead) - 1) + QByteArray(5000, '\0');
        form.addFile(QStringLiteral("file"), QStringLiteral("report.zip"), fileBytes, "application/zip");
        HttpRequestOptions options;
        // Conflicts with the form on purpose. The multipart type must win, because it carries the
        // boundary without which the server cannot split the body.
        options.headers.emplace_back(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        qint64 sentTotal = 0;
        // Each report overwrites the last, so the variable ends with the final count, which must
        // equal the whole body, framing included.
        options.onSendProgress = [&](qint64 sent, qint64) { sentTotal = sent; };
        const HttpResponse response =
            awaitTask(client->upload(QStringLiteral("/api/projects/7/attachments"), form, options));
        QCOMPARE(response.statusCode, 201);
        QCOMPARE(response.data.at("id").get<std::string>(), "att-1");

        const TestHttpRequest& sent = server.requests().first();
        QCOMPARE(sent.header("Content-Type"), form.contentType());
        checkCredentials(sent, true);
        const QByteArray boundary = "--" + form.boundary();
        // Holds only if encode() gives the same bytes on every call, so the boundary has to stay
        // fixed for the life of the form.
        QCOMPARE(sent.body, form.encode());
        QCOMPARE(sentTotal, qint64(sent.body.size()));
        const QList<QByteArray> parts = sent.body.split('\n');
        // The quotes in the field's value stay unescaped because they are in the part's body, not
        // in its header.
        QVERIFY(sent.body.startsWith(boundary + "\r\nContent-Disposition: form-data; name=\"description\"\r\n\r\n"
                                               "Quarterly \"report\"\r\n"));
        // The two dashes after the boundary mark the end of the form, so the file must be its last
        // part.
        QVERIFY(sent.body.contains("Content-Disposition: form-data; name=\"file\"; filename=\"report.zip\"\r\n"
                                   "Content-Type: application/zip\r\n\r\n" + fileBytes + "\r\n" + boundary + "--\r\n"));
        // The log names the file and its size, never its bytes.
        QVERIFY(m_log->contains(QStringLiteral("<file report.zip, %1 bytes>").arg(fileBytes.size())));
    }
};

// Creates a QCoreApplication without any GUI, which is enough for the event loop that the sockets
// and timers need. The moc output is included below because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
