// The fake model server refuses what the real service refuses: later tests rely on its checks.
#include "fake_gemini_server.h"

#include <QTest>

using namespace zarn;
using namespace zarn::test;

namespace {

const char* const kConfig = R"("generationConfig":{"temperature":0.7})";

TestHttpRequest request(const QByteArray& target, const QByteArray& body, QList<QPair<QByteArray, QByteArray>> headers = {})
{
    TestHttpRequest r;
    r.method = "POST";
    r.target = target;
    r.headers = headers.isEmpty() ? QList<QPair<QByteArray, QByteArray>>{{"Content-Type", "application/json"}} : headers;
    r.body = body;
    return r;
}

QByteArray declarations(int count, const char* parameters = R"({"type":"object"})")
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += (i ? "," : "") + QByteArray(R"({"name":"t)") + QByteArray::number(i) + R"(","description":"d","parameters":)" + parameters + "}";
    return R"({"contents":[{"role":"user","parts":[{"text":"hi"}]}],)" + QByteArray(kConfig) + R"(,"tools":[{"functionDeclarations":[)" + out + "]}]}";
}

}  // namespace

class TestFakeGeminiServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("violation");  // empty: accepted
        const QByteArray user = R"({"role":"user","parts":[{"text":"hi"}]})";
        const QByteArray model = R"({"role":"model","parts":[{"functionCall":{"name":"f","args":{}}}]})";
        const auto body = [](const QByteArray& contents, const QByteArray& rest = {}) {
            return "{\"contents\":[" + contents + "]," + QByteArray(kConfig) + rest + "}";
        };
        QTest::newRow("plain") << body(user) << "";
        QTest::newRow("call answered") << body(user + "," + model + R"(,{"role":"function","parts":[{"functionResponse":{"name":"f","response":{"result":1}}}]})") << "";
        QTest::newRow("128 declarations") << declarations(128) << "";
        QTest::newRow("key order") << QByteArray("{") + kConfig + ",\"contents\":[" + user + "]}" << "body keys out of order";
        QTest::newRow("unknown key") << body(user, R"(,"safety":1)") << "body keys out of order";
        QTest::newRow("unknown role") << body(R"({"role":"assistant","parts":[{"text":"x"}]})") << "unknown role";
        QTest::newRow("response not object")
            << body(user + "," + model + R"(,{"role":"function","parts":[{"functionResponse":{"name":"f","response":42}}]})")
            << "a function response must be an object";
        QTest::newRow("response without call")
            << body(user + R"(,{"role":"function","parts":[{"functionResponse":{"name":"f","response":{}}}]})") << "answers no call";
        QTest::newRow("call unanswered") << body(user + "," + model + "," + user) << "calls left unanswered";
        QTest::newRow("empty parts") << body(R"({"role":"user","parts":[]})") << "non-empty array";
        QTest::newRow("system with role") << body(user, R"(,"systemInstruction":{"role":"system","parts":[{"text":"s"}]})") << "systemInstruction";
        QTest::newRow("129 declarations") << declarations(129) << "129 function declarations, at most 128";
        QTest::newRow("$schema") << declarations(1, R"({"$schema":"x","type":"object"})") << "\"$schema\" is not accepted";
        QTest::newRow("nested additionalProperties")
            << declarations(1, R"({"type":"object","properties":{"o":{"type":"object","additionalProperties":false}}})")
            << "properties.o: \"additionalProperties\" is not accepted";
        QTest::newRow("array without items") << declarations(1, R"({"type":"object","properties":{"l":{"type":"array"}}})")
                                             << "an array schema needs \"items\"";
    }

    void bodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, violation);
        const QStringList found = FakeGeminiServer::checkRequest(
            request("/v1beta/models/gemini-2.5-flash:streamGenerateContent?key=k&alt=sse", body), QStringLiteral("k"));
        if (violation.isEmpty())
            QCOMPARE(found, QStringList());
        else
            QVERIFY2(found.join('\n').contains(violation), qPrintable(found.join('\n')));
    }

    void requests_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("violation");
        QTest::newRow("ok one-shot") << QByteArray("/v1beta/models/gemini-2.5-flash:generateContent?key=k") << QByteArray() << "";
        QTest::newRow("wrong path") << QByteArray("/v1/models/other:generateContent?key=k") << QByteArray() << "unknown path";
        QTest::newRow("no key") << QByteArray("/v1beta/models/gemini-2.5-flash:generateContent") << QByteArray() << "no \"key\"";
        QTest::newRow("wrong key") << QByteArray("/v1beta/models/gemini-2.5-flash:generateContent?key=x") << QByteArray() << "wrong \"key\"";
        QTest::newRow("stream without sse") << QByteArray("/v1beta/models/gemini-2.5-flash:streamGenerateContent?key=k") << QByteArray() << "alt=sse";
        QTest::newRow("backend key") << QByteArray("/v1beta/models/gemini-2.5-flash:generateContent?key=k") << QByteArray("X-API-KEY") << "X-API-KEY";
        QTest::newRow("bearer") << QByteArray("/v1beta/models/gemini-2.5-flash:generateContent?key=k") << QByteArray("Authorization") << "Authorization";
    }

    void requests()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, header);
        QFETCH(QString, violation);
        QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
        if (!header.isEmpty())
            headers.append({header, "secret"});
        const QByteArray body = R"({"contents":[{"parts":[{"text":"hi"}]}],)" + QByteArray(kConfig) + "}";
        const QStringList found = FakeGeminiServer::checkRequest(request(target, body, headers), QStringLiteral("k"));
        if (violation.isEmpty())
            QCOMPARE(found, QStringList());
        else
            QVERIFY2(found.join('\n').contains(violation), qPrintable(found.join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestFakeGeminiServer)
#include "test_fake_gemini_server.moc"
