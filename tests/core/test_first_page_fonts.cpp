// The fonts a start's first page drew, kept for the next start, and their preparation one per turn of
// the event loop.
#include "core/qml/first_page_fonts.h"

#include <QFile>
#include <QFont>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace zarn;
using Entry = FirstPageFonts::Entry;

namespace {

// Expected fonts are built with QFont::toString rather than written out, so they follow the format
// of the Qt in use. Without a family the application's default one stays in the description.
QString fontOf(int pixelSize, int weight = 400, const QString& family = QString())
{
    QFont font;
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font.toString();
}

}  // namespace

class TestFirstPageFonts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One entry per font, in the order of the items, with the first character of each script its
    // texts show: hidden items and closed popups count, the text of editable items is never read.
    void collectsEachFontOnceWithAScriptSample()
    {
        // Declared before the component and the root object, so the engine is destroyed after
        // both.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            Item {
                Popup { Text { text: "In a popup"; font.pixelSize: 30 } }
                Text { text: "Hello world"; font.pixelSize: 20 }
                Column {
                    Text { text: "Bye, 42"; font.pixelSize: 20 }
                    Text { text: "العربية"; font.pixelSize: 20 }
                    Text { text: "Hidden"; font.pixelSize: 16; font.weight: 700; visible: false }
                }
                TextInput { text: "secret-key"; font.pixelSize: 14 }
                TextEdit { text: "typed"; font.pixelSize: 16; font.weight: 700 }
                Text { text: "🇺🇸"; font.family: "emoji"; font.pixelSize: 28 }
                Rectangle { width: 10; height: 10 }
            })", QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));

        // At 20 pixels "Hello world" gives H, "Bye, 42" adds only the comma, as B is Latin again
        // and 4 shares the comma's script, and the Arabic text adds its first letter. The bold 16
        // pixel font gets its H from the hidden text and nothing from the TextEdit. The input's
        // font is listed with an empty sample. The flag gives one whole code point, not half a
        // surrogate pair. The popup is declared first but comes last.
        const QList<Entry> expected{
            {fontOf(20), QStringLiteral("H,ا")},
            {fontOf(16, 700), QStringLiteral("H")},
            {fontOf(14), QString()},
            {fontOf(28, 400, QStringLiteral("emoji")), QString::fromUcs4(U"\U0001F1FA")},
            {fontOf(30), QStringLiteral("I")},
        };
        QCOMPARE(FirstPageFonts::collect(qobject_cast<QQuickItem*>(root.get())), expected);
        QVERIFY(FirstPageFonts::collect(nullptr).isEmpty());
    }

    // A page with more fonts than are worth preparing keeps the first ones.
    void collectKeepsTheFirstFonts()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // Sixty texts in sizes 10 to 69 make sixty different fonts, more than the limit.
        component.setData(R"(
            import QtQuick
            Column {
                Repeater { model: 60; Text { required property int index; text: "A"; font.pixelSize: 10 + index } }
            })", QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        const QList<Entry> entries = FirstPageFonts::collect(qobject_cast<QQuickItem*>(root.get()));
        QCOMPARE(entries.size(), FirstPageFonts::kMaxEntries);
        QCOMPARE(entries.front().font, fontOf(10));
    }

    void writeThenRead()
    {
        QTemporaryDir folder;
        // The "data" folder does not exist yet, so write has to create it.
        const QString file = folder.filePath(QStringLiteral("data/first_page_fonts.json"));
        const QList<Entry> entries{{fontOf(22, 700), QStringLiteral("Zا")}, {fontOf(14), QString()}};
        QVERIFY(FirstPageFonts::write(file, entries));
        QCOMPARE(FirstPageFonts::read(file), entries);
        // Writing an empty list must replace the earlier entries, not leave them in place.
        QVERIFY(FirstPageFonts::write(file, {}));
        QVERIFY(FirstPageFonts::read(file).isEmpty());
    }

    // What is not such a list gives none, or only its well-formed entries; a start goes on without them.
    void readKeepsOnlyWellFormedEntries_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<Entry>>("expected");
        const QList<Entry> none;
        // Empty content tells the test not to create the file at all.
        QTest::newRow("missing file") << QByteArray() << none;
        QTest::newRow("not JSON") << QByteArray("{\"fonts\": [") << none;
        QTest::newRow("not an object") << QByteArray("[1, 2]") << none;
        QTest::newRow("fonts not a list") << QByteArray(R"({"fonts": "Sans"})") << none;
        // Only two of the seven elements survive. A missing sample is accepted and read as empty,
        // but a sample of the wrong type, like the 3, drops its whole entry.
        QTest::newRow("bad entries skipped")
            << QByteArray(R"({"fonts": [{"font": 12}, {"sample": "A"}, {"font": ""}, {"font": "Sans,-1,12", "sample": 3},
                                       {"font": "Sans,-1,14"}, "x", {"font": "Sans,-1,16", "sample": "AB"}]})")
            << QList<Entry>{{QStringLiteral("Sans,-1,14"), QString()}, {QStringLiteral("Sans,-1,16"), QStringLiteral("AB")}};
        // An overlong sample does not cost the entry its place: of 26 letters the first 16, a to
        // p, are kept.
        QTest::newRow("long sample cut")
            << QByteArray(R"({"fonts": [{"font": "Sans,-1,14", "sample": "abcdefghijklmnopqrstuvwxyz"}]})")
            << QList<Entry>{{QStringLiteral("Sans,-1,14"), QStringLiteral("abcdefghijklmnop")}};
    }
    void readKeepsOnlyWellFormedEntries()
    {
        QFETCH(QByteArray, content);
        QFETCH(QList<Entry>, expected);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("first_page_fonts.json"));
        if (!content.isEmpty()) {
            // The file closes at the end of this block, which flushes the content before read
            // opens the same path.
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        QCOMPARE(FirstPageFonts::read(file), expected);
    }

    void readStopsAtTheLimit()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("first_page_fonts.json"));
        QList<Entry> many;
        for (int i = 0; i < 100; ++i)
            many.append({fontOf(10 + i), QString()});
        QVERIFY(FirstPageFonts::write(file, many));
        // Checks the round trip as a whole: of the 100 fonts, the first kMaxEntries come back in
        // order, whichever side applies the limit.
        QCOMPARE(FirstPageFonts::read(file), many.first(FirstPageFonts::kMaxEntries));
    }

    void writeFailsWhereNoFileCanBe()
    {
        QTemporaryDir folder;
        // A plain file stands where the target's folder would have to be. This blocks the write
        // whatever the user's permissions, which a read-only folder would not do for root.
        QFile blocker(folder.filePath(QStringLiteral("taken")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!FirstPageFonts::write(folder.filePath(QStringLiteral("taken/first_page_fonts.json")), {{fontOf(12), QString()}}));
    }

    // One font per turn of the event loop: what is posted while a font is prepared runs before the
    // next one. Stopping drops the rest, and a finished or stopped warm-up does not start again.
    void preparesOneFontPerTurnUntilStopped()
    {
        const QList<Entry> entries{{QStringLiteral("a"), QString()}, {QStringLiteral("b"), QString()},
                                   {QStringLiteral("c"), QString()}, {QStringLiteral("d"), QString()}};
        QStringList log;
        // The callback has to stop the very object it is passed to, so it goes through a pointer
        // that is set after construction and before start.
        FontWarmUp* stopping = nullptr;
        FontWarmUp warmUp(entries, nullptr, [&log, &stopping](const Entry& entry) {
            log << entry.font;
            // The zero timer is queued while "a" is being prepared, so "other" must be logged
            // before "b".
            if (entry.font == QLatin1String("a"))
                QTimer::singleShot(0, [&log] { log << QStringLiteral("other"); });
            // Stopping from inside the callback: "c" is already logged, "d" is never prepared.
            if (entry.font == QLatin1String("c"))
                stopping->stop();
        });
        stopping = &warmUp;
        warmUp.start();
        QVERIFY(warmUp.isRunning());
        // start only schedules the work; nothing is prepared until the event loop runs.
        QVERIFY(log.isEmpty());
        QTRY_VERIFY(!warmUp.isRunning());
        QCOMPARE(log, (QStringList{"a", "other", "b", "c"}));
        warmUp.start();
        // Gives a wrongly restarted warm-up time to run; the log must keep its four lines.
        QTest::qWait(20);
        QCOMPARE(log.size(), 4);

        QStringList all;
        FontWarmUp complete(entries, nullptr, [&all](const Entry& entry) { all << entry.font; });
        complete.start();
        // A second start while running must not prepare any font twice.
        complete.start();
        QTRY_VERIFY(!complete.isRunning());
        QCOMPARE(all, (QStringList{"a", "b", "c", "d"}));
        complete.start();
        QTest::qWait(20);
        QCOMPARE(all.size(), 4);

        // With nothing to prepare, the warm-up is finished as soon as start returns, with no turn
        // of the event loop.
        FontWarmUp empty({}, nullptr, [](const Entry&) { QFAIL("nothing to prepare"); });
        empty.start();
        QVERIFY(!empty.isRunning());
    }

    // Any text survives the preparation: a font Qt cannot read back, an empty sample, mixed scripts.
    void prepareFontTakesAnyEntry()
    {
        // These calls have no result to compare; the test passes if each one returns.
        FontWarmUp::prepareFont({QStringLiteral("not a font description"), QStringLiteral("A")});
        FontWarmUp::prepareFont({fontOf(18, 600), QString()});
        FontWarmUp::prepareFont({fontOf(18, 600), QStringLiteral("Eا🇺,")});
        FontWarmUp::prepareFont({QString(), QString()});
    }
};

// Fonts and Qt Quick items need a GUI application object, which the guiless main does not create.
QTEST_MAIN(TestFirstPageFonts)
#include "test_first_page_fonts.moc"
