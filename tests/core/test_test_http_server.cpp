// The loopback server is what every network test stands on, so it is checked against the real client.
#include "test_http_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace zarn::test;

class TestTestHttpServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sends the same request twice and waits for each reply to finish before the next, so that the
    // client can use the same connection again.
    void answersAndRecordsOnOneKeptConnection()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        // Puts the request body into the answer, so "hi" comes back as {"echo":"hi"} and proves
        // that the body arrived.
        server.setHandler([](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
            responder->respondJson(200, "{\"echo\":\"" + request.body + "\"}");
        });
        QNetworkAccessManager manager;
        for (int i = 0; i < 2; ++i) {
            QNetworkRequest request(server.url(QStringLiteral("/api/x?key=1")));
            request.setRawHeader("X-Test", "v");
            request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
            std::unique_ptr<QNetworkReply> reply(manager.post(request, "hi"));
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            QVERIFY(finished.wait(5000));
            QCOMPARE(reply->readAll(), QByteArray("{\"echo\":\"hi\"}"));
        }
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests()[0].method, QByteArray("POST"));
        // path() leaves out the query: "/api/x?key=1" was requested and "/api/x" is returned.
        QCOMPARE(server.requests()[0].path(), QByteArray("/api/x"));
        // Sent as X-Test and looked up in lower case, so header names must match whatever their
        // case.
        QCOMPARE(server.requests()[0].header("x-test"), QByteArray("v"));
        QCOMPARE(server.connectionCount(), 1);
    }

    void streamsChunksAsTheyAreWritten()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        // Keeps the responder alive after the handler returns, so that the test can go on writing
        // to the same reply.
        std::shared_ptr<TestHttpResponder> held;
        server.setHandler([&held](const TestHttpRequest&, std::shared_ptr<TestHttpResponder> responder) {
            held = responder;
            responder->beginStream(200, {{"Content-Type", "text/event-stream"}});
            responder->writeChunk("data: one\n\n");
        });
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(server.url())));
        QByteArray received;
        connect(reply.get(), &QNetworkReply::readyRead, this, [&] { received += reply->readAll(); });
        QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("data: one\n\n"), 5000);
        // The first event has been read while the reply is still open, which shows that the chunk
        // was not held back until the end of the stream.
        QVERIFY(!reply->isFinished());
        held->writeChunk("data: two\n\n");
        held->endStream();
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // The spy is attached late, so a reply that has already finished is accepted without
        // waiting for a signal.
        QVERIFY(reply->isFinished() || finished.wait(5000));
        // Takes whatever the readyRead handler has not read yet.
        received += reply->readAll();
        QCOMPARE(received, QByteArray("data: one\n\ndata: two\n\n"));
    }

    // The handler closes the connection without sending a status line. The client must report an
    // error, not a successful reply with an empty body.
    void droppedConnectionIsAnError()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.setHandler([](const TestHttpRequest&, std::shared_ptr<TestHttpResponder> responder) {
            responder->closeConnection();
        });
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(server.url())));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QVERIFY(reply->error() != QNetworkReply::NoError);
    }
};

QTEST_GUILESS_MAIN(TestTestHttpServer)
#include "test_test_http_server.moc"
