// PowerShell's JSON outputs (nothing, one object, an array) made into one list shape.
#include "core/mcp/mcp_utils.h"

#include <QTest>

using namespace zarn;
using namespace zarn::mcp;

// Feeds raw text through McpUtils::normalizePsJson and compares the compact JSON of the resulting
// list with the expected text. QtTest runs the test slot once for each row its _data slot adds, so
// a new case needs only a new row. Blank output, text that does not parse and bare scalars must
// end as an empty list, while a lone object becomes a list of one.
class TestMcpUtils : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalizePsJson_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "[]";
        QTest::newRow("blank") << "   " << "[]";
        QTest::newRow("line ends only") << "\r\n" << "[]";
        QTest::newRow("one object, member order kept")
            << "{\"Name\":\"HP\",\"PrinterStatus\":0,\"JobCount\":2,\"DriverName\":\"Universal\"}\r\n"
            << "[{\"Name\":\"HP\",\"PrinterStatus\":0,\"JobCount\":2,\"DriverName\":\"Universal\"}]";
        QTest::newRow("three objects in order") << "[{\"Name\":\"c\"},{\"Name\":\"a\"},{\"Name\":\"b\"}]"
                                                << "[{\"Name\":\"c\"},{\"Name\":\"a\"},{\"Name\":\"b\"}]";
        QTest::newRow("empty array") << "[]" << "[]";
        QTest::newRow("number") << "42" << "[]";
        QTest::newRow("null") << "null" << "[]";
        QTest::newRow("text") << "\"[]\"" << "[]";
        QTest::newRow("truth") << "true" << "[]";
        QTest::newRow("not JSON") << "Get-Printer : The term 'Get-Printer' is not recognized" << "[]";
        QTest::newRow("cut off") << "[{\"Name\":\"a\"}," << "[]";
        // Only the object among the five elements survives; the nested empty array is dropped too,
        // not flattened.
        QTest::newRow("elements that are no objects are dropped") << "[1,{\"Name\":\"a\"},\"x\",null,[]]" << "[{\"Name\":\"a\"}]";
        QTest::newRow("non-ASCII") << "{\"Name\":\"Drucker B\u00fcro\"}" << "[{\"Name\":\"Drucker B\u00fcro\"}]";
    }

    void normalizePsJson()
    {
        QFETCH(QString, output);
        QFETCH(QString, expected);
        const std::vector<Json> objects = McpUtils::normalizePsJson(output);
        for (const Json& object : objects)
            QVERIFY(object.is_object());
        // Comparing text makes member order count, which a comparison of parsed values might not.
        QCOMPARE(McpUtils::compactJson(objects), expected);
    }
};

QTEST_GUILESS_MAIN(TestMcpUtils)
#include "test_mcp_utils.moc"
