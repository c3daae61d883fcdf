/*
 * Checks the plain logic behind the chat widgets: how code is copied and displayed, how tool calls
 * and bubbles are presented, where a long message is cut and how times read. Each check calls a
 * function with fixed input and compares the result, so no widget is built. Where a slot has a
 * partner ending in _data, that partner fills a table first, and the slot then runs once per row,
 * fetching the columns by name.
 */
#include "features/chat/presentation/markdown/code_block_logic.h"
#include "features/chat/presentation/widgets/message_bubble_logic.h"
#include "features/chat/presentation/widgets/message_time_format.h"
#include "features/chat/presentation/widgets/tool_call_format.h"

#include <QTest>

using namespace zarn;

// Qt Test runs the private slots in the order of declaration. A slot ending in _data is not a test
// itself: it must carry the name of its test plus that suffix, or the table is not found.
class TestMessageWidgetsLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void codeShownAndCopied();
    void toolCallStatus();
    void toolCallArguments();
    void bubblePresentation_data();
    void bubblePresentation();
    void bubbleEntranceAndReadOut();
    void longMessageStart_data();
    void longMessageStart();
    void messageTimes_data();
    void messageTimes();
    void summaryTimes();
};

#ifndef Q_MOC_RUN

// moc defines Q_MOC_RUN, so it reads the class declaration above and skips the bodies from here
// on.
void TestMessageWidgetsLogic::codeShownAndCopied()
{
    // The input has blank lines at both ends, mixed indentation before the first word and tabs
    // inside, so trimming and tab handling show up separately.
    const QString code = QStringLiteral("\n\n  \tif (x) {\n\t\treturn;\n\t}\n\n");
    // Copying trims the outer whitespace but keeps the inner tabs, so pasted code stays as
    // written.
    QCOMPARE(CodeBlockLogic::copyText(code), QStringLiteral("if (x) {\n\t\treturn;\n\t}"));
    // Display trims too and turns each tab into eight spaces: two tabs before "return" become 16,
    // one before the brace becomes 8.
    QCOMPARE(CodeBlockLogic::displayCode(code), QStringLiteral("if (x) {\n                return;\n        }"));
    QCOMPARE(CodeBlockLogic::highlightLanguage(QString()), QStringLiteral("plaintext"));
    QCOMPARE(CodeBlockLogic::highlightLanguage(QStringLiteral("Py")), QStringLiteral("python"));
}

void TestMessageWidgetsLogic::toolCallStatus()
{
    using S = ToolCallFormat::Status;
    // An absent value differs from QString(), which fills the optional with an empty string.
    const std::optional<QString> none;
    QCOMPARE(ToolCallFormat::status(false, none, none), S::Pending);
    QCOMPARE(ToolCallFormat::status(false, none, QString()), S::Done);  // an empty result is a result
    // An error outranks a result that is also present.
    QCOMPARE(ToolCallFormat::status(false, QStringLiteral("boom"), QStringLiteral("r")), S::Error);
    // The executing flag outranks both, even with an old error and result still in place.
    QCOMPARE(ToolCallFormat::status(true, QStringLiteral("boom"), QStringLiteral("r")), S::Executing);
}

void TestMessageWidgetsLogic::toolCallArguments()
{
    Json arguments = Json::object();
    arguments["path"] = "C:\\temp\\é.txt";
    arguments["options"] = Json::object();
    arguments["options"]["recursive"] = true;
    const QString pretty = ToolCallFormat::prettyArguments(arguments);
    QCOMPARE(pretty, QStringLiteral("{\n  \"path\": \"C:\\\\temp\\\\é.txt\",\n  \"options\": {\n    \"recursive\": true\n  }\n}"));
    // Five line breaks make six lines: two outer braces, the path, and three for the nested
    // object.
    QCOMPARE(pretty.count(u'\n') + 1, 6);

    // Keys keep their own order, not sorted.
    Json ordered = Json::object();
    ordered["z"] = 1;
    // Mixed types and null are each written on a line of their own.
    ordered["a"] = Json::array({1, "two", nullptr});
    QCOMPARE(ToolCallFormat::prettyArguments(ordered),
             QStringLiteral("{\n  \"z\": 1,\n  \"a\": [\n    1,\n    \"two\",\n    null\n  ]\n}"));
    // An empty object stays on one line, without a break between the braces.
    QCOMPARE(ToolCallFormat::prettyArguments(Json::object()), QStringLiteral("{}"));

    // Text that is not valid UTF-8 cannot be encoded: the plain form is shown instead.
    Json broken = Json::object();
    // The byte 0xff never occurs in valid UTF-8.
    broken["name"] = std::string("bad \xff byte");
    broken["n"] = 2;
    const QString plain = ToolCallFormat::prettyArguments(broken);
    // Only the start and the end are compared, which leaves open how the bad byte itself is
    // rendered.
    QVERIFY2(plain.startsWith(QStringLiteral("{name: bad ")), qPrintable(plain));
    QVERIFY2(plain.endsWith(QStringLiteral(", n: 2}")), qPrintable(plain));
}

// Makes the enum known to Qt's meta-type system, so that a table column can hold it. The macro has
// to stand at global scope, hence the full name.
Q_DECLARE_METATYPE(zarn::MessageBubbleLogic::Presentation)

void TestMessageWidgetsLogic::bubblePresentation_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("isTool");
    QTest::addColumn<bool>("showToolCalls");
    QTest::addColumn<bool>("hasError");
    QTest::addColumn<bool>("isStreaming");
    QTest::addColumn<MessageBubbleLogic::Presentation>("expected");
    using P = MessageBubbleLogic::Presentation;
    QTest::newRow("empty assistant message") << "" << false << false << false << false << P::Hidden;
    QTest::newRow("empty while streaming: typing only") << "" << false << false << false << true << P::Bubble;
    // The flags equal those of the first row: tool calls that are not to be shown leave the
    // message as empty as one without any.
    QTest::newRow("empty with tool calls, debug off") << "" << false << false << false << false << P::Hidden;
    QTest::newRow("empty with tool calls, debug on") << "" << false << true << false << false << P::Bubble;
    QTest::newRow("error only") << "" << false << false << true << false << P::Bubble;
    // Content is not trimmed before the emptiness check, so two blanks are enough for a bubble.
    QTest::newRow("blanks are content") << "  " << false << false << false << false << P::Bubble;
    // The tool flag decides before emptiness does; the same empty content without it is Hidden.
    QTest::newRow("tool message, empty") << "" << true << false << false << false << P::ToolStrip;
    QTest::newRow("tool message with cards") << "Function results: a, b" << true << true << false << false << P::ToolStrip;
}

void TestMessageWidgetsLogic::bubblePresentation()
{
    QFETCH(QString, content);
    QFETCH(bool, isTool);
    QFETCH(bool, showToolCalls);
    QFETCH(bool, hasError);
    QFETCH(bool, isStreaming);
    QFETCH(MessageBubbleLogic::Presentation, expected);
    QCOMPARE(MessageBubbleLogic::presentation(content, isTool, showToolCalls, hasError, isStreaming), expected);
}

void TestMessageWidgetsLogic::bubbleEntranceAndReadOut()
{
    // The argument adds 50 ms of delay per step: 20 gives 1000 and 100 gives 5000, with no cap up
    // to there. The duration is that delay plus 300.
    QCOMPARE(MessageBubbleLogic::entranceDelayMs(0), 0);
    QCOMPARE(MessageBubbleLogic::entranceDurationMs(0), 300);
    QCOMPARE(MessageBubbleLogic::entranceDelayMs(20), 1000);
    QCOMPARE(MessageBubbleLogic::entranceDurationMs(20), 1300);
    QCOMPARE(MessageBubbleLogic::entranceDelayMs(100), 5000);
    QCOMPARE(MessageBubbleLogic::entranceDurationMs(100), 5300);
    // A first argument of true rules reading out regardless of the text; otherwise any non-empty
    // text will do, even one blank.
    QVERIFY(!MessageBubbleLogic::offersReadOut(true, QStringLiteral("hi")));
    QVERIFY(!MessageBubbleLogic::offersReadOut(false, QString()));
    QVERIFY(MessageBubbleLogic::offersReadOut(false, QStringLiteral(" ")));
    QCOMPARE(MessageBubbleLogic::logPreview(QString(80, u'a')).size(), 50);
}

void TestMessageWidgetsLogic::longMessageStart_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("expected");
    // The rows are built from the constant, so they follow when the limit changes.
    const qsizetype limit = MessageBubbleLogic::kLongMessageLimit;
    // This character takes two UTF-16 units, so it adds 2 to a QString's length.
    const QString smile = QStringLiteral("\U0001F600");
    QTest::newRow("short") << QStringLiteral("hello") << QStringLiteral("hello");
    QTest::newRow("exactly at the limit") << QString(limit, u'a') << QString(limit, u'a');
    // The ellipsis comes on top of the limit, so the result is limit + 1 units long.
    QTest::newRow("one past the limit") << QString(limit + 1, u'a') << QString(limit, u'a') + QChar(0x2026);
    // The pair that would be cut in two is left out whole.
    QTest::newRow("pair across the limit") << QString(limit - 1, u'a') + smile + QStringLiteral("tail")
                                           << QString(limit - 1, u'a') + QChar(0x2026);
    // Here limit - 2 letters and the pair's two units fill the limit exactly, so the pair stays.
    QTest::newRow("pair just before the limit") << QString(limit - 2, u'a') + smile + QStringLiteral("tail")
                                                << QString(limit - 2, u'a') + smile + QChar(0x2026);
}

void TestMessageWidgetsLogic::longMessageStart()
{
    QFETCH(QString, content);
    QFETCH(QString, expected);
    // The expected text differs from the content just when something was cut, so one column serves
    // both checks.
    QCOMPARE(MessageBubbleLogic::isLongMessage(content), content != expected);
    QCOMPARE(MessageBubbleLogic::longMessageStart(content), expected);
}

void TestMessageWidgetsLogic::messageTimes_data()
{
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("expected");
    QTest::newRow("59 s") << qint64(59) << "Just now";
    // A negative age is a time ahead of now, as when two clocks disagree; it must not give a
    // negative count.
    QTest::newRow("future") << qint64(-300) << "Just now";
    // 330 seconds are five and a half minutes; the part of a minute is dropped, not rounded.
    QTest::newRow("5 min") << qint64(5 * 60 + 30) << "5m ago";
    QTest::newRow("59 min 59 s") << qint64(3599) << "59m ago";
    QTest::newRow("60 min") << qint64(3600) << "1h ago";
    QTest::newRow("23 h 59 min") << qint64(23 * 3600 + 59 * 60) << "23h ago";
    // From 24 hours on the date replaces the age: a day before 7 March is 6 March, day first and
    // without leading zeros.
    QTest::newRow("24 h") << qint64(24 * 3600) << "6/3/2025";
}

void TestMessageWidgetsLogic::messageTimes()
{
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, expected);
    // A fixed now is passed in, so the results do not depend on the clock of the machine.
    const QDateTime now(QDate(2025, 3, 7), QTime(10, 0));
    QCOMPARE(MessageTimeFormat::messageTime(now.addSecs(-secondsAgo), now), expected);
}

void TestMessageWidgetsLogic::summaryTimes()
{
    const QDateTime now(QDate(2025, 3, 8), QTime(10, 5));
    // 25 hours back, a summary gives day, month and time without the year; the hour has no leading
    // zero.
    QCOMPARE(MessageTimeFormat::summaryTime(QDateTime(QDate(2025, 3, 7), QTime(9, 5)), now), QStringLiteral("7/3 9:05"));
    QCOMPARE(MessageTimeFormat::summaryTime(QDateTime(QDate(2025, 3, 5), QTime(14, 30)), now), QStringLiteral("5/3 14:30"));
    // Recent times read as an age, just as for messages.
    QCOMPARE(MessageTimeFormat::summaryTime(now.addSecs(-120), now), QStringLiteral("2m ago"));
}

#endif

// This main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestMessageWidgetsLogic)
#include "test_message_widgets_logic.moc"
