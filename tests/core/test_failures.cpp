/*
 * Follows an error from where it is thrown to where it is kept. ErrorHandler turns an exception
 * into a Failure, Result carries either a value or such a failure, and ErrorHandlerService logs an
 * error, adds it to its history and signals it. fireAndForget hands that service whatever escapes
 * a task nobody awaits. Most service tests build their own service and logger and call initialize
 * before reporting; the last one uses the shared service of the locator, whose state outlives a
 * single test.
 */
#include "core/errors/error_handler.h"
#include "core/errors/exceptions.h"
#include "core/errors/result.h"
#include "core/logging/logger_service.h"
#include "core/services/error_handler_service.h"
#include "core/services/service_locator.h"
#include "core/utils/fire_and_forget.h"
#include "log_capture.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <functional>

using namespace zarn;
using zarn::test::LogCapture;

using Thrower = std::function<void()>;
// Makes the function type known to Qt's meta-type system, through which the test table stores and
// fetches its cells.
Q_DECLARE_METATYPE(Thrower)

namespace {

// The defaults let a row name only what matters to it: a bare kind has an empty message and no
// response.
HttpClientException clientError(HttpClientException::Kind kind, QString message = {},
                                std::optional<HttpClientException::Response> response = {})
{
    return HttpClientException(kind, std::move(message), std::move(response));
}

HttpClientException::Response response(int status, QString reason, std::optional<Json> body)
{
    return HttpClientException::Response{status, std::move(reason), std::move(body), {}};
}

}  // namespace

class TestFailures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests and silences the shared logger only; a test that builds its own
    // LoggerService has to switch its console output off itself.
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }

    void textForms()
    {
        // The prefix is the status if there is one, else the code, else nothing: with both E1 and
        // 500 the text starts with [500].
        QCOMPARE(ServerFailure(QStringLiteral("Oops"), QStringLiteral("E1"), 500).toString(), QStringLiteral("[500] Oops"));
        QCOMPARE(ServerFailure(QStringLiteral("Oops"), QStringLiteral("E1")).toString(), QStringLiteral("[E1] Oops"));
        QCOMPARE(ServerFailure(QStringLiteral("Oops")).toString(), QStringLiteral("Oops"));
        QCOMPARE(NetworkFailure(QStringLiteral("Down"), QStringLiteral("NO_INTERNET")).toString(),
                 QStringLiteral("[NO_INTERNET] Down"));
        QCOMPARE(ServerException(QStringLiteral("Oops"), QStringLiteral("E1"), 404).toString(), QStringLiteral("[404] Oops"));
        QCOMPARE(McpException(QStringLiteral("M"), QStringLiteral("C")).toString(), QStringLiteral("[C] M"));
        QCOMPARE(QString::fromUtf8(AIException(QStringLiteral("A")).what()), QStringLiteral("A"));
    }

    void equality()
    {
        // Equality looks at type, message and code but not at the status, so 500 and 404 compare
        // equal here. The next line differs only in type, the one after only in having a code.
        QVERIFY(ServerFailure(QStringLiteral("m"), QStringLiteral("c"), 500) == ServerFailure(QStringLiteral("m"), QStringLiteral("c"), 404));
        QVERIFY(!(Failure(NetworkFailure(QStringLiteral("m"), QStringLiteral("c"))) == UnknownFailure(QStringLiteral("m"), QStringLiteral("c"))));
        QVERIFY(!(CacheFailure(QStringLiteral("m")) == CacheFailure(QStringLiteral("m"), QStringLiteral("c"))));
        QVERIFY(AddonFailure(QStringLiteral("m")) == AddonFailure(QStringLiteral("m")));
    }

    void resultHoldsOneSide()
    {
        Result<int> ok(3);
        Result<int> bad(CacheFailure(QStringLiteral("Failed to save conversation")));
        QVERIFY(ok.isSuccess());
        QCOMPARE(ok.value(), 3);
        QVERIFY(bad.isFailure());
        QCOMPARE(bad.failure().kind(), Failure::Kind::Cache);
        // The value branch returns an empty string, so the comparison fails if fold picks the
        // wrong side.
        QCOMPARE(bad.fold([](const Failure& f) { return f.message(); }, [](int) { return QString(); }),
                 QStringLiteral("Failed to save conversation"));
    }

    void handleException_data()
    {
        using K = HttpClientException::Kind;
        QTest::addColumn<Thrower>("thrower");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");  // -1: none

        const QString timeout = QStringLiteral("Connection timeout. Please check your internet connection.");
        // The three timeout kinds must give the same message and code, so callers cannot tell them
        // apart from the failure.
        QTest::newRow("connect timeout") << Thrower([] { throw clientError(K::ConnectionTimeout); }) << "NetworkFailure" << timeout << "TIMEOUT" << -1;
        QTest::newRow("send timeout") << Thrower([] { throw clientError(K::SendTimeout); }) << "NetworkFailure" << timeout << "TIMEOUT" << -1;
        QTest::newRow("receive timeout") << Thrower([] { throw clientError(K::ReceiveTimeout); }) << "NetworkFailure" << timeout << "TIMEOUT" << -1;
        QTest::newRow("cancel") << Thrower([] { throw clientError(K::Cancel); }) << "NetworkFailure" << "Request cancelled" << "CANCELLED" << -1;
        // The exception's own text, "refused", is replaced by a fixed message.
        QTest::newRow("connection error") << Thrower([] { throw clientError(K::ConnectionError, QStringLiteral("refused")); })
                                          << "NetworkFailure" << "No internet connection. Please check your network." << "NO_INTERNET" << -1;
        // The message of a bad response is looked for in steps, which this and the next three rows
        // walk through: the body's "message" if it is text, else the reason phrase, else a fixed
        // sentence. Here the body wins over "Unprocessable Entity"; with 42 as the message, the
        // reason phrase is used.
        QTest::newRow("response with message")
            << Thrower([] { throw clientError(K::BadResponse, {}, response(422, QStringLiteral("Unprocessable Entity"), Json::parse(R"({"message":"Name taken"})"))); })
            << "ServerFailure" << "Name taken" << "" << 422;
        QTest::newRow("response message not text")
            << Thrower([] { throw clientError(K::BadResponse, {}, response(500, QStringLiteral("Internal Server Error"), Json::parse(R"({"message":42})"))); })
            << "ServerFailure" << "Internal Server Error" << "" << 500;
        QTest::newRow("plain text body")
            << Thrower([] { throw clientError(K::BadResponse, {}, response(502, QStringLiteral("Bad Gateway"), std::nullopt)); })
            << "ServerFailure" << "Bad Gateway" << "" << 502;
        QTest::newRow("no status text")
            << Thrower([] { throw clientError(K::BadResponse, {}, response(503, QString(), std::nullopt)); })
            << "ServerFailure" << "Server error occurred" << "" << 503;
        QTest::newRow("converted error maps by kind")
            << Thrower([] {
                   // The wrapped NetworkException would give "other" without a code. The outer
                   // kind decides instead, so the timeout text and TIMEOUT are expected.
                   throw HttpClientException(K::ConnectionTimeout, QStringLiteral("t"), std::nullopt,
                                             std::make_exception_ptr(NetworkException(QStringLiteral("other"))));
               })
            << "NetworkFailure" << timeout << "TIMEOUT" << -1;
        QTest::newRow("bad certificate without message") << Thrower([] { throw clientError(K::BadCertificate); })
                                                         << "UnknownFailure" << "Unknown error occurred" << "" << -1;
        // For this kind the exception's own text is kept; the fixed sentence of the row above is
        // only for an empty one.
        QTest::newRow("unknown kind with message") << Thrower([] { throw clientError(K::Unknown, QStringLiteral("weird")); })
                                                   << "UnknownFailure" << "weird" << "" << -1;
        QTest::newRow("mcp") << Thrower([] { throw McpException(QStringLiteral("m"), QStringLiteral("c")); }) << "McpFailure" << "m" << "c" << -1;
        QTest::newRow("ai") << Thrower([] { throw AIException(QStringLiteral("a")); }) << "AIFailure" << "a" << "" << -1;
        QTest::newRow("server") << Thrower([] { throw ServerException(QStringLiteral("s"), QStringLiteral("c"), 418); }) << "ServerFailure" << "s" << "c" << 418;
        QTest::newRow("network") << Thrower([] { throw NetworkException(QStringLiteral("n")); }) << "NetworkFailure" << "n" << "" << -1;
        QTest::newRow("text") << Thrower([] { throw QStringLiteral("plain words"); }) << "UnknownFailure" << "plain words" << "" << -1;
        QTest::newRow("std exception") << Thrower([] { throw std::runtime_error("bad thing"); }) << "UnknownFailure" << "bad thing" << "" << -1;
        // A thrown type the handler does not know still becomes a failure, with a generic message.
        QTest::newRow("int") << Thrower([] { throw 42; }) << "UnknownFailure" << "Unknown error" << "" << -1;
    }

    void handleException()
    {
        QFETCH(Thrower, thrower);
        QFETCH(QString, type);
        QFETCH(QString, message);
        QFETCH(QString, code);
        QFETCH(int, status);
        std::exception_ptr error;
        try {
            // The rows throw unrelated types, among them a QString and an int, so only catch (...)
            // takes them all. The exception_ptr keeps the thrown object alive after the handler
            // ends.
            thrower();
        } catch (...) {
            error = std::current_exception();
        }
        const Failure failure = ErrorHandler::handleException(error);
        QCOMPARE(failure.typeName(), type);
        QCOMPARE(failure.message(), message);
        // A missing code is compared as an empty string, so a row with "" does not tell no code
        // from an empty one.
        QCOMPARE(failure.code().value_or(QString()), code);
        QCOMPARE(failure.statusCode().value_or(-1), status);
    }

    void historyKeepsNewest50()
    {
        ErrorHandlerService errors;
        LoggerService logger;
        logger.setConsoleEnabled(false);
        errors.initialize(logger);
        // One error more than the history holds: "error 1" drops out, and as the newest comes
        // first, the list runs from "error 51" down to "error 2".
        for (int i = 1; i <= 51; ++i)
            errors.handlePlatformError(QStringLiteral("error %1").arg(i));
        QCOMPARE(errors.history().size(), 50);
        QCOMPARE(errors.history().first().message, QStringLiteral("error 51"));
        QCOMPARE(errors.history().last().message, QStringLiteral("error 2"));
    }

    void frameworkErrorIsLoggedAndKept()
    {
        ErrorHandlerService errors;
        LoggerService logger;
        logger.setConsoleEnabled(false);
        LogCapture capture(logger);
        errors.initialize(logger);
        errors.handleFrameworkError(QStringLiteral("Binding loop"));
        // Exactly one entry also means that initialize must not log anything at this capture.
        QCOMPARE(capture.entries().size(), size_t(1));
        QCOMPARE(capture.entries()[0].level, LogLevel::Error);
        // The log text gets a prefix naming the source, while the history keeps the bare message.
        QCOMPARE(capture.entries()[0].message, QStringLiteral("UI Framework Error: Binding loop"));
        QCOMPARE(errors.history().first().message, QStringLiteral("Binding loop"));
    }

    void fireAndForgetReportsException()
    {
        ErrorHandlerService errors;
        LoggerService logger;
        logger.setConsoleEnabled(false);
        LogCapture capture(logger);
        errors.initialize(logger);
        QSignalSpy captured(&errors, &ErrorHandlerService::errorCaptured);

        // The lambda object is gone after this statement while its coroutine still waits. It
        // captures nothing, so the resumed coroutine does not reach into a destroyed closure.
        fireAndForget(
            []() -> QCoro::Task<> {
                QTimer timer;
                timer.start(10);
                // Suspending here lets fireAndForget return first, so the exception is thrown
                // later, from the event loop.
                co_await timer;
                throw McpException(QStringLiteral("worker went away"));
            }(),
            errors);
        // Waiting runs the event loop that the 10 ms timer needs; 2000 ms is only the upper limit.
        QVERIFY(captured.wait(2000));
        QCOMPARE(capture.entries().back().message, QStringLiteral("Platform Error: worker went away"));
        QCOMPARE(errors.history().first().message, QStringLiteral("worker went away"));
    }

    void fireAndForgetTypedTaskThrowingAtOnce()
    {
        LogCapture capture;
        QSignalSpy captured(&serviceLocator().get<ErrorHandlerService>(), &ErrorHandlerService::errorCaptured);
        // No service is passed, so the report must reach the one in the locator, which the spy
        // watches.
        fireAndForget([]() -> QCoro::Task<int> {
            throw std::runtime_error("sync failure");
            // Never reached, but it makes the lambda a coroutine. Without it the exception would
            // leave the plain call before fireAndForget got a task.
            co_return 1;
        }());
        // There is no wait: the task throws before its first suspension, so the signal must have
        // been emitted by the time fireAndForget returns.
        QCOMPARE(captured.size(), 1);
        QVERIFY(capture.contains(QStringLiteral("Platform Error: sync failure")));
    }
};

QTEST_GUILESS_MAIN(TestFailures)
#include "test_failures.moc"
