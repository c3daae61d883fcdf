#include "features/chat/presentation/markdown/emoji_table.h"
#include "features/chat/presentation/markdown/link_policy.h"

#include <QTest>

using namespace zarn;

Q_DECLARE_METATYPE(zarn::LinkPolicy::Verdict)

class TestMarkdownSafety : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linkPolicy_data();
    void linkPolicy();
    void emojiShortcodes_data();
    void emojiShortcodes();
    void emojiTableFollowsGitHub();
};

#ifndef Q_MOC_RUN

void TestMarkdownSafety::linkPolicy_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<LinkPolicy::Verdict>("verdict");
    using V = LinkPolicy::Verdict;
    QTest::newRow("https") << "https://example.com/a?b=c#d" << V::Allowed;
    QTest::newRow("http") << "http://www.example.com" << V::Allowed;
    QTest::newRow("upper-case scheme") << "HTTPS://EXAMPLE.COM" << V::Allowed;
    QTest::newRow("surrounding blanks") << "  https://example.com  " << V::Allowed;
    QTest::newRow("mailto") << "mailto:someone@example.org" << V::Allowed;
    QTest::newRow("empty") << "" << V::Empty;
    QTest::newRow("blank") << "   " << V::Empty;
    QTest::newRow("file") << "file:///etc/passwd" << V::Refused;
    QTest::newRow("own deep link") << "zarn-app://auth?key=x" << V::Refused;
    QTest::newRow("own deep link upper case") << "ZARN-APP:settings" << V::Refused;
    QTest::newRow("javascript") << "javascript:alert(1)" << V::Refused;
    QTest::newRow("data") << "data:text/plain;base64,SGk=" << V::Refused;
    QTest::newRow("data with markup") << "data:text/html,<script>alert(1)</script>" << V::Invalid;
    QTest::newRow("ftp") << "ftp://example.com/file" << V::Refused;
    QTest::newRow("smb") << "smb://server/share" << V::Refused;
    QTest::newRow("relative") << "/etc/passwd" << V::Refused;
    QTest::newRow("fragment") << "#fn-1" << V::Refused;
    QTest::newRow("windows path") << "C:\\Windows\\System32\\calc.exe" << V::Invalid;
    QTest::newRow("http without host") << "http:///path" << V::Invalid;
    QTest::newRow("mailto without recipient") << "mailto:" << V::Invalid;
    QTest::newRow("broken") << "http://exa mple.com" << V::Invalid;
}

void TestMarkdownSafety::linkPolicy()
{
    QFETCH(QString, target);
    QFETCH(LinkPolicy::Verdict, verdict);
    const LinkPolicy::Decision decision = LinkPolicy::check(target);
    QCOMPARE(decision.verdict, verdict);
    QCOMPARE(decision.allowed(), verdict == LinkPolicy::Verdict::Allowed);
    if (decision.allowed()) {
        QVERIFY(decision.url.isValid());
    } else {
        QVERIFY(decision.url.isEmpty());
        QCOMPARE(decision.reason.isEmpty(), verdict == LinkPolicy::Verdict::Empty);
    }
}

void TestMarkdownSafety::emojiShortcodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("rocket") << ":rocket:" << "🚀";
    QTest::newRow("in a sentence") << "go :rocket: go" << "go 🚀 go";
    QTest::newRow("plus and minus") << ":+1: :-1:" << "👍 👎";
    QTest::newRow("digits") << ":100:" << "💯";
    QTest::newRow("unknown name stays") << ":not_an_emoji:" << ":not_an_emoji:";
    QTest::newRow("capital letter stays") << ":Rocket:" << ":Rocket:";
    QTest::newRow("adjacent codes") << ":rocket::tada:" << "🚀🎉";
    QTest::newRow("unknown name's closing colon opens the next") << ":x_y_z:rocket:" << ":x_y_z🚀";
    QTest::newRow("time is not a code") << "at 10:30:00" << "at 10:30:00";
    QTest::newRow("empty name") << "::" << "::";
    QTest::newRow("unclosed") << ":rocket" << ":rocket";
}

void TestMarkdownSafety::emojiShortcodes()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(EmojiTable::replaceShortcodes(text), expected);
}

void TestMarkdownSafety::emojiTableFollowsGitHub()
{
    QVERIFY(EmojiTable::size() > 1800);
    QCOMPARE(EmojiTable::lookup(QStringLiteral("tada")), QStringLiteral("🎉"));
    QCOMPARE(EmojiTable::lookup(QStringLiteral("shipit")), QString());  // GitHub's custom images have no emoji
    QCOMPARE(EmojiTable::lookup(QStringLiteral("thumbsup")), EmojiTable::lookup(QStringLiteral("+1")));
}

#endif

QTEST_GUILESS_MAIN(TestMarkdownSafety)
#include "test_markdown_safety.moc"
