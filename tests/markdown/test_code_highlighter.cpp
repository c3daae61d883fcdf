/*
 * Tests how a code block's language tag and text become coloured runs and html, and how the card
 * controller shows and copies them. Most tests call run(), which waits for the highlighter's
 * coroutine, and compare the grammar, runs, colours or html of the result. One highlighter serves
 * nearly all of them, so its cache lives on from test to test, and a test that needs a first
 * request must use code that appears nowhere else. The time limit test makes a highlighter of its
 * own, because it changes the limit.
 */
#include "features/chat/presentation/markdown/code_block_controller.h"
#include "features/chat/presentation/markdown/code_block_logic.h"
#include "features/chat/presentation/markdown/code_highlighter.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

using namespace zarn;

// The slots run in the order in which they are declared here, after initTestCase().
class TestCodeHighlighter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void languageAliases_data();
    void languageAliases();
    void resolvesGrammars_data();
    void resolvesGrammars();
    void knowsTheBundledGrammars();
    void unknownLanguageIsPlainText();
    void themeColours_data();
    void themeColours();
    void descendantRuleOfMonokai();
    void outputIsEscaped();
    void richTextKeepsTheCodeExactly_data();
    void richTextKeepsTheCodeExactly();
    void cachesByLanguageAndText();
    void sharesOneJobForEqualRequests();
    void pathologicalInputEndsAsPlainTextInTime();
    void codeCardFollowsCodeAndTheme();
    void codeCardCopies();

private:
    // Made in initTestCase() as a child of this object, which therefore deletes it.
    CodeHighlighter* m_highlighter = nullptr;
};

#ifndef Q_MOC_RUN

namespace {

HighlightResult run(CodeHighlighter& highlighter, const QString& code, const QString& language, CodeTheme theme)
{
    // waitFor() runs an event loop until the task is done. Timers and queued signals of this
    // thread are therefore delivered while a test waits here, which the time limit test relies on.
    return QCoro::waitFor(highlighter.highlight(code, language, theme));
}

// The colour of the first run whose text contains `needle`.
QString colourOf(const HighlightResult& result, const QString& needle)
{
    // The needle must lie inside one run: text that the grammar splits over two runs is not found.
    // The name has the form "#rrggbb" in lower case, so expected colours are written that way.
    for (const HighlightRun& run : result.runs) {
        if (run.text.contains(needle)) {
            return run.style.color.name();
        }
    }
    // No colour has this name, so a needle that is not found fails the comparison with a readable
    // value.
    return QStringLiteral("(missing)");
}

}  // namespace

void TestCodeHighlighter::initTestCase()
{
    m_highlighter = new CodeHighlighter(this);
}

void TestCodeHighlighter::languageAliases_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("normalized");
    QTest::addColumn<QString>("label");
    // The label is the normalized name with a capital first letter, so "cs" gives "csharp" and
    // then "Csharp".
    QTest::newRow("js") << "js" << "javascript" << "Javascript";
    QTest::newRow("ts") << "ts" << "typescript" << "Typescript";
    QTest::newRow("py") << "py" << "python" << "Python";
    QTest::newRow("rb") << "rb" << "ruby" << "Ruby";
    QTest::newRow("SH in capitals") << "SH" << "bash" << "Bash";
    QTest::newRow("yml") << "yml" << "yaml" << "Yaml";
    QTest::newRow("md") << "md" << "markdown" << "Markdown";
    QTest::newRow("kt") << "kt" << "kotlin" << "Kotlin";
    QTest::newRow("cs") << "cs" << "csharp" << "Csharp";
    QTest::newRow("c++") << "c++" << "cpp" << "Cpp";
    // Padding and capitals are removed before the alias is looked up: "  C# " becomes "c#" and
    // then "csharp".
    QTest::newRow("C# padded") << "  C# " << "csharp" << "Csharp";
    QTest::newRow("sql") << "sql" << "sql" << "Sql";
    // A tag that is not in the alias table passes through unchanged and still gets a label.
    QTest::newRow("unknown") << "zzz" << "zzz" << "Zzz";
    QTest::newRow("none") << "" << "" << "Code";
    // Blank space counts as no language: the normalized name is empty and the label falls back to
    // "Code".
    QTest::newRow("blank") << "   " << "" << "Code";
}

void TestCodeHighlighter::languageAliases()
{
    QFETCH(QString, language);
    QFETCH(QString, normalized);
    QFETCH(QString, label);
    QCOMPARE(CodeBlockLogic::normalizeLanguage(language), normalized);
    QCOMPARE(CodeBlockLogic::languageLabel(language), label);
}

void TestCodeHighlighter::resolvesGrammars_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("grammar");
    QTest::newRow("SH through the table") << "SH" << "bash";
    // The C# grammar's own name is "cs"; "csharp" and "c#" are its aliases.
    QTest::newRow("cs through the table") << "cs" << "cs";
    QTest::newRow("c# through the table") << "C#" << "cs";
    QTest::newRow("c++") << "c++" << "cpp";
    QTest::newRow("yml") << "yml" << "yaml";
    // The grammar reported is the one that does the work, not the tag: "html" is handled by "xml".
    QTest::newRow("grammar alias html") << "html" << "xml";
    QTest::newRow("grammar alias golang") << "golang" << "go";
    QTest::newRow("bundled extra: graphql alias") << "gql" << "graphql";
    QTest::newRow("bundled extra: vue") << "vue" << "vue";
    QTest::newRow("bundled extra: solidity alias") << "sol" << "solidity";
    QTest::newRow("untagged") << "" << "plaintext";
    QTest::newRow("unknown") << "zzz" << "plaintext";
    // "constructor" and "__proto__" are names that JavaScript objects inherit. A plain property
    // lookup would find something under them that is no grammar, so these rows expect the same
    // answer as for an unknown tag.
    QTest::newRow("prototype name") << "constructor" << "plaintext";
    QTest::newRow("prototype itself") << "__proto__" << "plaintext";
}

void TestCodeHighlighter::resolvesGrammars()
{
    QFETCH(QString, language);
    QFETCH(QString, grammar);
    // The code is the same in every row, so only the language tag can decide the grammar.
    QCOMPARE(run(*m_highlighter, QStringLiteral("echo hi"), language, CodeTheme::Vs2015).grammar, grammar);
}

void TestCodeHighlighter::knowsTheBundledGrammars()
{
    const QStringList grammars = QCoro::waitFor(m_highlighter->grammars());
    // A lower bound, so added grammars do not break the test; the names below must be present
    // whatever the count.
    QVERIFY2(grammars.size() >= 189, qPrintable(QString::number(grammars.size())));
    for (const char* name : {"plaintext", "bash", "cs", "cpp", "python", "javascript", "typescript", "kotlin", "yaml",
                             "vue", "graphql", "solidity", "yul"}) {
        QVERIFY2(grammars.contains(QLatin1String(name)), name);
    }
}

void TestCodeHighlighter::unknownLanguageIsPlainText()
{
    const QString code = QStringLiteral("if (x) { return \"y\"; }");
    const HighlightResult result = run(*m_highlighter, code, QStringLiteral("zzz"), CodeTheme::Vs2015);
    QCOMPARE(result.grammar, QStringLiteral("plaintext"));
    QVERIFY(!result.timedOut);
    // Plain text is not split: the whole code comes back as one run in the theme's foreground
    // colour, although it holds a keyword and a string.
    QCOMPARE(result.runs.size(), 1);
    QCOMPARE(result.runs[0].text, code);
    // Compares colours and not their names, so the capitals in the hex value make no difference.
    QCOMPARE(result.runs[0].style.color, QColor(QStringLiteral("#DCDCDC")));
}

void TestCodeHighlighter::themeColours_data()
{
    // The theme travels through the table as an int and is cast back to CodeTheme in the test.
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("foreground");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("string");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("commentItalic");
    QTest::newRow("VS 2015 (dark app theme)") << int(CodeTheme::Vs2015) << "#dcdcdc" << "#1e1e1e" << "#569cd6" << "#d69d85"
                                              << "#57a64a" << "#b8d7a3" << true;
    // The palette used in the light app theme has a dark background as well. Its comments are
    // upright, while those of the other theme are italic.
    QTest::newRow("Monokai Sublime (light app theme)") << int(CodeTheme::MonokaiSublime) << "#f8f8f2" << "#23241f"
                                                       << "#f92672" << "#e6db74" << "#75715e" << "#ae81ff" << false;
}

void TestCodeHighlighter::themeColours()
{
    QFETCH(int, theme);
    QFETCH(QString, foreground);
    QFETCH(QString, background);
    QFETCH(QString, keyword);
    QFETCH(QString, string);
    QFETCH(QString, comment);
    QFETCH(QString, number);
    QFETCH(bool, commentItalic);
    // One short piece of code with a keyword, a string, a comment and a number, so a single result
    // covers every colour column.
    const HighlightResult result = run(*m_highlighter, QStringLiteral("const s = \"text\"; // note\nlet n = 42;"),
                                       QStringLiteral("js"), static_cast<CodeTheme>(theme));
    QCOMPARE(result.grammar, QStringLiteral("javascript"));
    QCOMPARE(result.foreground.name(), foreground);
    QCOMPARE(result.background.name(), background);
    QCOMPARE(colourOf(result, QStringLiteral("const")), keyword);
    QCOMPARE(colourOf(result, QStringLiteral("\"text\"")), string);
    QCOMPARE(colourOf(result, QStringLiteral("// note")), comment);
    QCOMPARE(colourOf(result, QStringLiteral("42")), number);
    // Text without a style takes the foreground colour. The spaces are part of the needle because
    // a bare "s" would already match in "const".
    QCOMPARE(colourOf(result, QStringLiteral(" s = ")), foreground);
    // colourOf() has already shown that a run with the comment exists, so this loop cannot pass by
    // finding nothing.
    for (const HighlightRun& r : result.runs) {
        if (r.text.contains(QLatin1String("// note"))) {
            QCOMPARE(r.style.italic, commentItalic);
        }
    }
    // The html carries the colour inline, such as "color:#569cd6".
    QVERIFY(result.html.contains(QStringLiteral("color:%1").arg(keyword)));
}

void TestCodeHighlighter::descendantRuleOfMonokai()
{
    // ".hljs-class .hljs-title" is light text, while a title elsewhere (a function name) is green.
    const HighlightResult result = run(*m_highlighter, QStringLiteral("class Foo:\n    pass\ndef bar():\n    pass"),
                                       QStringLiteral("py"), CodeTheme::MonokaiSublime);
    // Both names are titles to the grammar, so the style has to depend on the enclosing scope and
    // not on the innermost class alone.
    QCOMPARE(colourOf(result, QStringLiteral("Foo")), QStringLiteral("#f8f8f2"));
    QCOMPARE(colourOf(result, QStringLiteral("bar")), QStringLiteral("#a6e22e"));
}

void TestCodeHighlighter::outputIsEscaped()
{
    // The code contains an entity of its own. Shown literally, its ampersand must be escaped
    // again, so "&amp;" becomes "&amp;amp;" in the html.
    const QString code = QStringLiteral("<script>alert(\"&amp;\")</script> <img src=x>");
    // The html grammar cuts the code into many runs and the unknown language leaves one, so
    // escaping is checked for both shapes.
    for (const QString& language : {QStringLiteral("html"), QStringLiteral("zzz")}) {
        const HighlightResult result = run(*m_highlighter, code, language, CodeTheme::Vs2015);
        QString text;
        for (const HighlightRun& r : result.runs) {
            text += r.text;
        }
        QCOMPARE(text, code);  // runs hold the code exactly
        QVERIFY2(!result.html.contains(QLatin1String("<script")), qPrintable(result.html));
        QVERIFY2(!result.html.contains(QLatin1String("<img")), qPrintable(result.html));
        QVERIFY(result.html.contains(QLatin1String("&amp;amp;")));
    }
}

void TestCodeHighlighter::richTextKeepsTheCodeExactly_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("language");
    QTest::newRow("indentation and blank lines") << "def f():\n\n        return  1   # two  spaces\n" << "py";
    // Blank lines at the start, indentation and runs of spaces are what html layout drops or
    // collapses unless the markup preserves them: "col1    col2" would come back with one space.
    QTest::newRow("leading newline") << "\n\nx = 1" << "py";
    QTest::newRow("markup characters") << "a < b && c > \"d\" & 'e'" << "js";
    QTest::newRow("plain text runs of spaces") << "col1    col2\n  x       y" << "";
    QTest::newRow("html grammar") << "<div class=\"a\">&amp;</div>" << "html";
}

void TestCodeHighlighter::richTextKeepsTheCodeExactly()
{
    // The views show `html` as rich text; Qt's rich-text engine must give back every character.
    QFETCH(QString, code);
    QFETCH(QString, language);
    const HighlightResult result = run(*m_highlighter, code, language, CodeTheme::Vs2015);
    QTextDocument document;
    document.setHtml(result.html);
    // toPlainText() gives line breaks back as "\n" and no-break spaces as ordinary ones, so the
    // html may use either to keep the layout.
    QCOMPARE(document.toPlainText(), code);
}

void TestCodeHighlighter::cachesByLanguageAndText()
{
    const QString code = QStringLiteral("fn main() { println!(\"cached\"); }");
    // Must be a miss, which holds only while no earlier test highlights this code as Rust.
    QVERIFY(!m_highlighter->cached(code, QStringLiteral("rust"), CodeTheme::Vs2015));
    const HighlightResult first = run(*m_highlighter, code, QStringLiteral("rust"), CodeTheme::Vs2015);
    // The other theme and an equivalent spelling come from the same entry, at once.
    const auto other = m_highlighter->cached(code, QStringLiteral(" Rust "), CodeTheme::MonokaiSublime);
    QVERIFY(other.has_value());
    QCOMPARE(other->grammar, first.grammar);
    QCOMPARE(other->runs.constLast().text, first.runs.constLast().text);
    // The entry holds no fixed colours: the same runs are coloured for the theme that is asked
    // for.
    QVERIFY(other->foreground != first.foreground);
    // The same text under another language is a miss, so the language is part of the key.
    QVERIFY(!m_highlighter->cached(code, QStringLiteral("go"), CodeTheme::Vs2015));
    // A cached result still arrives through the signal, after the request returns.
    QSignalSpy spy(m_highlighter, &CodeHighlighter::highlighted);
    const quint64 id = m_highlighter->requestHighlight(code, QStringLiteral("rust"), CodeTheme::Vs2015);
    // Nothing may arrive before requestHighlight() returns, since the caller needs the id first to
    // recognise its own result.
    QCOMPARE(spy.size(), 0);
    QVERIFY(spy.wait(1000));
    QCOMPARE(spy.at(0).at(0).toULongLong(), id);
}

void TestCodeHighlighter::sharesOneJobForEqualRequests()
{
    const QString code = QStringLiteral("SELECT 1 FROM shared_job;");
    QSignalSpy jobs(m_highlighter, &CodeHighlighter::jobRequested);
    QSignalSpy results(m_highlighter, &CodeHighlighter::highlighted);
    // The two requests follow each other without a return to the event loop, so the first job is
    // still pending when the second is made. "sql" and "SQL" normalize to the same language, and
    // the theme plays no part in the job.
    const quint64 a = m_highlighter->requestHighlight(code, QStringLiteral("sql"), CodeTheme::Vs2015);
    const quint64 b = m_highlighter->requestHighlight(code, QStringLiteral("SQL"), CodeTheme::MonokaiSublime);
    QCOMPARE(jobs.size(), 1);
    QTRY_COMPARE(results.size(), 2);
    // Each request gets its own signal, in the order of the requests and with its own id.
    QCOMPARE(results.at(0).at(0).toULongLong(), a);
    QCOMPARE(results.at(1).at(0).toULongLong(), b);
    // The second result has the background of its own theme, although the job was started by a
    // request for the other one.
    QCOMPARE(results.at(1).at(1).value<HighlightResult>().background.name(), QStringLiteral("#23241f"));
}

void TestCodeHighlighter::pathologicalInputEndsAsPlainTextInTime()
{
    CodeHighlighter highlighter;
    constexpr int limit = 150;
    // Load the engine under the default limit: on a busy machine loading alone can take longer than 150 ms.
    QVERIFY(!run(highlighter, QStringLiteral("x = 1"), QStringLiteral("python"), CodeTheme::Vs2015).timedOut);
    highlighter.setTimeLimit(limit);

    QString code;
    for (int i = 0; i < 60000; ++i) {
        code += QStringLiteral("function f%1(a, b) { return a + \"%1\" * b / 0x%1; } // line %1\n").arg(i);
    }
    // The interface keeps running while the worker is busy.
    int ticks = 0;
    QTimer ticker;
    // Ticks on this thread, from the event loop inside run(). If highlighting blocked this thread,
    // hardly any ticks would be counted.
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(10);
    QElapsedTimer clock;
    clock.start();
    const HighlightResult result = run(highlighter, code, QStringLiteral("javascript"), CodeTheme::Vs2015);
    const qint64 elapsed = clock.elapsed();
    QVERIFY(result.timedOut);
    QCOMPARE(result.grammar, QStringLiteral("plaintext"));
    // The fallback keeps the code whole, in one run, so nothing the user wrote is lost when time
    // runs out.
    QCOMPARE(result.runs.size(), 1);
    QCOMPARE(result.runs[0].text, code);
    // Generous slack: a loaded CI machine may be slow to deliver, but never as slow as a full highlight.
    QVERIFY2(elapsed < limit + 5000, qPrintable(QString::number(elapsed)));
    // A 10 ms timer can fire about 15 times in 150 ms; half of that, 150 / 10 / 2 = 7, is enough
    // here.
    QVERIFY2(ticks >= limit / 10 / 2, qPrintable(QString::number(ticks)));
    // Remembered as plain text; and the worker goes on serving other code with a fresh engine.
    QVERIFY(highlighter.cached(code, QStringLiteral("js"), CodeTheme::Vs2015)->timedOut);
    // The fresh engine loads highlight.js again; give it room on a busy machine.
    highlighter.setTimeLimit(10000);
    const HighlightResult after = run(highlighter, QStringLiteral("let a = 1;"), QStringLiteral("js"), CodeTheme::Vs2015);
    QVERIFY(!after.timedOut);
    QCOMPARE(after.grammar, QStringLiteral("javascript"));
}

void TestCodeHighlighter::codeCardFollowsCodeAndTheme()
{
    CodeBlockController card;
    card.setHighlighter(m_highlighter);
    card.setLanguage(QStringLiteral("SH"));
    QCOMPARE(card.label(), QStringLiteral("Bash"));
    // A fence streaming in: many quick changes, and the card ends on the newest code.
    QString code;
    // The loop never returns to the event loop, so the card meets 30 changes before it can receive
    // any result.
    for (int i = 0; i < 30; ++i) {
        code += QStringLiteral("echo \"step %1\"\t# note\n").arg(i);
        card.setCode(code);
    }
    // Lets events run and looks again until highlighting has ended, or fails after a timeout.
    QTRY_VERIFY(!card.highlighting());
    QCOMPARE(card.grammar(), QStringLiteral("bash"));
    QVERIFY(card.html().contains(QLatin1String("step 29")));
    QVERIFY(!card.html().contains(QLatin1String("\t")));  // tabs shown as spaces
    QCOMPARE(card.background(), QColor(QStringLiteral("#23241f")));  // light app theme: Monokai Sublime
    // The other theme comes from the cache at once.
    QSignalSpy htmlChanged(&card, &CodeBlockController::htmlChanged);
    card.setDarkTheme(true);
    // Counted before events can run again, so the html changed during the call itself, and only
    // once.
    QCOMPARE(htmlChanged.size(), 1);
    QVERIFY(!card.highlighting());
    QCOMPARE(card.background(), QColor(QStringLiteral("#1e1e1e")));
    QCOMPARE(card.foreground(), QColor(QStringLiteral("#dcdcdc")));
    card.setLanguage(QString());
    // The label follows the tag at once; the grammar is known only when the new result has
    // arrived, hence the wait below.
    QCOMPARE(card.label(), QStringLiteral("Code"));
    QTRY_VERIFY(!card.highlighting());
    QCOMPARE(card.grammar(), QStringLiteral("plaintext"));
}

void TestCodeHighlighter::codeCardCopies()
{
    CodeBlockController card;
    card.setHighlighter(m_highlighter);
    card.setCode(QStringLiteral("\n\n  x = 1\n\n"));
    QSignalSpy snack(&card, &CodeBlockController::snackBarRequested);
    card.copy();
    // Blank lines around the code are removed, and so is the indentation of its first line.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("x = 1"));
    QCOMPARE(snack.size(), 1);
    QCOMPARE(snack.at(0).at(0).toString(), QStringLiteral("Code copied to clipboard"));
    QCOMPARE(snack.at(0).at(2).toInt(), 2000);
}

#endif

// Provides the GUI application that the clipboard and the text document need, and the event loop
// on which results arrive.
QTEST_MAIN(TestCodeHighlighter)
#include "test_code_highlighter.moc"
