/*
 * Exercises link handling and emoji replacement for chat Markdown without starting a real browser
 * or mail program. Link targets go first through LinkPolicy alone, then through LinkTapController,
 * whose tap() asks for confirmation and whose open() hands the URL to a launcher. The controller
 * tests plug in a fake launcher that records URLs, and read the dialogs and messages from signal
 * spies. The table-driven tests take their rows from the function of the same name ending in
 * _data.
 */
#include "features/chat/presentation/markdown/emoji_table.h"
#include "features/chat/presentation/markdown/link_policy.h"
#include "features/chat/presentation/markdown/link_tap_controller.h"

#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

using namespace zarn;

// Lets a Verdict travel through QVariant, which the verdict column and QFETCH need. The macro
// specialises a Qt template, so it stands at global scope with the full type name.
Q_DECLARE_METATYPE(zarn::LinkPolicy::Verdict)

class TestMarkdownSafety : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linkPolicy_data();
    void linkPolicy();
    void linkTapAsksBeforeOpening();
    void linkTapRefusesOtherSchemes();
    void linkOpenFailures();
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
    // Blanks around a target are tolerated; a blank inside the host, as in the last row, makes it
    // Invalid.
    QTest::newRow("surrounding blanks") << "  https://example.com  " << V::Allowed;
    QTest::newRow("mailto") << "mailto:someone@example.org" << V::Allowed;
    QTest::newRow("empty") << "" << V::Empty;
    QTest::newRow("blank") << "   " << V::Empty;
    QTest::newRow("file") << "file:///etc/passwd" << V::Refused;
    QTest::newRow("own deep link") << "zarn-app://auth?key=x" << V::Refused;
    QTest::newRow("own deep link upper case") << "ZARN-APP:settings" << V::Refused;
    QTest::newRow("javascript") << "javascript:alert(1)" << V::Refused;
    QTest::newRow("data") << "data:text/plain;base64,SGk=" << V::Refused;
    // The plain data: link above is Refused, yet this one is Invalid: being malformed outweighs
    // having an unaccepted scheme.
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
        // A rejected target yields no URL, so a caller that forgets to test allowed() has nothing
        // to open.
        QVERIFY(decision.url.isEmpty());
        // Compares two booleans: Refused and Invalid must give a reason, while Empty must give
        // none.
        QCOMPARE(decision.reason.isEmpty(), verdict == LinkPolicy::Verdict::Empty);
    }
}

namespace {

// Takes the place of the system's opener. The tests keep a shared pointer to it, so they can
// change its flags after the controller has received it and read the recorded URLs later.
class FakeLauncher : public UrlLauncher {
public:
    bool canLaunch(const QUrl& url) const override
    {
        // Tested before available, so linkOpenFailures gets the exception although available is
        // still false at that point.
        if (throws) {
            throw std::runtime_error("no opener");
        }
        return available && url.isValid();
    }
    bool launch(const QUrl& url) override
    {
        launched.append(url);
        return true;
    }
    bool available = true;
    bool throws = false;
    QList<QUrl> launched;
};

}  // namespace

void TestMarkdownSafety::linkTapAsksBeforeOpening()
{
    auto launcher = std::make_shared<FakeLauncher>();
    LinkTapController controller;
    controller.setLauncher(launcher);
    QSignalSpy confirm(&controller, &LinkTapController::confirmationRequested);
    QSignalSpy snack(&controller, &LinkTapController::snackBarRequested);

    // An empty target is dropped without a dialog, and the final count of zero messages shows that
    // it is dropped without a notice too.
    QCOMPARE(controller.tap(QString()), LinkTapController::Outcome::Ignored);
    QCOMPARE(confirm.size(), 0);
    controller.tap(QStringLiteral("https://example.com/page"));
    QCOMPARE(confirm.size(), 1);
    QCOMPARE(confirm.at(0).at(0).toString(), QStringLiteral("https://example.com/page"));
    QVERIFY(launcher->launched.isEmpty());  // nothing opens before the user's yes (Cancel = no call)
    // Plays the part of the user's yes. The mailto link below was never tapped, which shows that
    // open() does not depend on an earlier tap().
    QCOMPARE(controller.open(QStringLiteral("https://example.com/page")), LinkTapController::Outcome::Opened);
    QCOMPARE(controller.open(QStringLiteral("mailto:a@example.org")), LinkTapController::Outcome::Opened);
    QCOMPARE(launcher->launched,
             (QList<QUrl>{QUrl(QStringLiteral("https://example.com/page")), QUrl(QStringLiteral("mailto:a@example.org"))}));
    QCOMPARE(snack.size(), 0);
}

void TestMarkdownSafety::linkTapRefusesOtherSchemes()
{
    auto launcher = std::make_shared<FakeLauncher>();
    LinkTapController controller;
    controller.setLauncher(launcher);
    QSignalSpy confirm(&controller, &LinkTapController::confirmationRequested);
    QSignalSpy snack(&controller, &LinkTapController::snackBarRequested);
    for (const QString& target : {QStringLiteral("file:///etc/passwd"), QStringLiteral("zarn-app://auth?key=1"),
                                  QStringLiteral("javascript:alert(1)")}) {
        QCOMPARE(controller.tap(target), LinkTapController::Outcome::Refused);
        // Even a direct open, skipping the dialog, is refused.
        QCOMPARE(controller.open(target), LinkTapController::Outcome::Refused);
    }
    QCOMPARE(confirm.size(), 0);
    QVERIFY(launcher->launched.isEmpty());
    // Three targets, each passed to tap() and to open(), make six messages: no refusal is silent.
    QCOMPARE(snack.size(), 6);
    QCOMPARE(snack.at(0).at(0).toString(), QStringLiteral("Could not open link"));
    QCOMPARE(snack.at(0).at(1).toBool(), true);
    QCOMPARE(snack.at(0).at(2).toInt(), 4000);
}

// Separates the ways an accepted link can still fail: the launcher declines, which gives
// CannotOpen and a fixed text, or it throws, which gives Failed and the exception's text.
void TestMarkdownSafety::linkOpenFailures()
{
    auto launcher = std::make_shared<FakeLauncher>();
    LinkTapController controller;
    controller.setLauncher(launcher);
    QSignalSpy snack(&controller, &LinkTapController::snackBarRequested);

    launcher->available = false;
    QCOMPARE(controller.open(QStringLiteral("https://example.com")), LinkTapController::Outcome::CannotOpen);
    // takeFirst() removes the message, so the next step reads its own and not this one.
    QCOMPARE(snack.takeFirst().at(0).toString(), QStringLiteral("Could not open link"));

    launcher->throws = true;
    QCOMPARE(controller.open(QStringLiteral("https://example.com")), LinkTapController::Outcome::Failed);
    QCOMPARE(snack.takeFirst().at(0).toString(), QStringLiteral("Error opening link: no opener"));

    // A malformed target already fails at the tap. Only the prefix of the message is compared,
    // leaving the wording of the detail free.
    QCOMPARE(controller.tap(QStringLiteral("http://exa mple.com")), LinkTapController::Outcome::Failed);
    QVERIFY(snack.takeFirst().at(0).toString().startsWith(QStringLiteral("Error opening link: ")));
    QVERIFY(launcher->launched.isEmpty());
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
    // The closing colon of the first code is used up, so the second code needs its own opening
    // colon.
    QTest::newRow("adjacent codes") << ":rocket::tada:" << "🚀🎉";
    // An unknown name gives its closing colon back: after :x_y_z the scan goes on at that colon
    // and finds :rocket:.
    QTest::newRow("unknown name's closing colon opens the next") << ":x_y_z:rocket:" << ":x_y_z🚀";
    // :30: has the shape of a code, and digits are allowed as :100: shows, but 30 is not a known
    // name.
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
    // A lower bound, not an exact count, so adding emoji does not break the test.
    QVERIFY(EmojiTable::size() > 1800);
    QCOMPARE(EmojiTable::lookup(QStringLiteral("tada")), QStringLiteral("🎉"));
    QCOMPARE(EmojiTable::lookup(QStringLiteral("shipit")), QString());  // GitHub's custom images have no emoji
    // Two names for one emoji must give the same result.
    QCOMPARE(EmojiTable::lookup(QStringLiteral("thumbsup")), EmojiTable::lookup(QStringLiteral("+1")));
}

#endif

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestMarkdownSafety)
#include "test_markdown_safety.moc"
