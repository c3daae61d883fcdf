// The JSON editor under a real X server (Xvfb, xcb), used as a person would: the text mode, the tree
// mode with "servers" and "inputs" unfolded, an edit in the tree, a typing error in both modes, the
// template menu and Clear. Shots land in build/screenshots/json-editor-*.png.
#include "screen_driver.h"
#include "composition/ui_providers.h"
#include "core/services/settings_service.h"
#include "core/state/language_notifier.h"
#include "platform/system_appearance.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

// The three tests share one window and run in order, each starting from the text and mode the
// previous one left. textAndTreeModes ends in tree mode with "debug" set to true, which
// invalidTextInBothModes looks for in the field; that one ends with the rejected "[1, 2]", which
// the template then replaces. Results are read in three places: the visible items, the editor's
// controller, and the window's "changes" and "lastChange", which record what the caller received.
class TestJsonEditorScreens : public QObject {
    Q_OBJECT

    SettingsService m_settings;
    UiProviders* m_providers = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    // Taken from the editor in initTestCase and not owned here. Its state is read by property
    // name, so a renamed property fails at run time and not when compiling.
    QObject* m_controller = nullptr;
    ScreenDriver m_screen;

    // Visible items whose text is `text` (labels and fields alike).
    static QQuickItem* itemWithText(QQuickItem* under, const QString& text)
    {
        // Searches depth first and returns the first match, or null. A hidden item is skipped with
        // everything below it, so the inactive mode can't supply a match. The starting item itself
        // is not compared. Items without a text property read as empty, so the text searched for
        // must not be empty.
        for (QQuickItem* child : under->childItems()) {
            if (!child->isVisible())
                continue;
            if (child->property("text").toString() == text)
                return child;
            if (QQuickItem* found = itemWithText(child, text))
                return found;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        auto* language = new LanguageNotifier(m_settings, this);
        m_providers = new UiProviders(language, std::make_unique<FixedSystemAppearance>(false), this);
        m_engine = new QQmlApplicationEngine(this);
        m_providers->expose(m_engine);
        // The page is read from the source tree. Without ZARN_SOURCE_DIR the path would begin at
        // "/tests", nothing would load, and the next check would fail.
        m_engine->load(QUrl::fromLocalFile(qEnvironmentVariable("ZARN_SOURCE_DIR")
                                           + QStringLiteral("/tests/screenshot/JsonEditorShot.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_screen.attach(m_window, QStringLiteral("json-editor-"), 400, ScrollArea::none());
        QObject* editor = m_screen.find(QStringLiteral("jsonEditor"));
        QVERIFY(editor);
        // Gives null if the property is missing or holds no object, which the check below catches.
        m_controller = editor->property("controller").value<QObject*>();
        QVERIFY(m_controller);
    }

    void textAndTreeModes()
    {
        QVERIFY(m_controller->property("valid").toBool());
        QVERIFY(m_screen.find(QStringLiteral("jsonEditorField")));
        QVERIFY(!m_screen.find(QStringLiteral("jsonEditorError")));
        m_screen.shoot(QStringLiteral("text"));

        m_screen.click(m_screen.find(QStringLiteral("jsonEditorTreeMode")));
        QVERIFY(m_controller->property("treeMode").toBool());
        QVERIFY(!m_screen.find(QStringLiteral("jsonEditorField")));
        QTest::qWait(200);
        // "servers" and "inputs" start unfolded: their members show.
        QTRY_VERIFY(itemWithText(m_window->contentItem(), QStringLiteral("files")));
        // "[0]" is the label of an array's first element, so it shows that "inputs" is unfolded,
        // as "files" does for "servers".
        QVERIFY(itemWithText(m_window->contentItem(), QStringLiteral("[0]")));
        m_screen.shoot(QStringLiteral("tree"));

        // Edit a value in the tree: the caller gets parseable JSON half a second later.
        auto* debug = itemWithText(m_window->contentItem(), QStringLiteral("false"));
        QVERIFY(debug);
        // Taken before the edit, so that the comparison below counts this edit alone.
        const int before = m_window->property("changes").toInt();
        m_screen.click(debug);
        // Selects the old value, so the typing replaces it; otherwise "true" would be added to
        // "false".
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        m_screen.keys(QStringLiteral("true"));
        QTest::keyClick(m_window, Qt::Key_Return);
        // One more change for the whole edit, not one for each key. The three seconds leave room
        // for the delay before the caller is told.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->property("changes").toInt(), before + 1, 3000);
        // No quotes around true: the typed text was stored as a boolean and not as a string.
        QVERIFY2(m_window->property("lastChange").toString().contains(QLatin1String("\"debug\": true")),
                 qPrintable(m_window->property("lastChange").toString()));
        QVERIFY(m_controller->property("valid").toBool());
        m_screen.shoot(QStringLiteral("tree-edited"));
    }

    void invalidTextInBothModes()
    {
        m_screen.click(m_screen.find(QStringLiteral("jsonEditorTextMode")));
        auto* field = m_screen.find(QStringLiteral("jsonEditorField"));
        QVERIFY(field);
        // The tree's edit shows in the field.
        QVERIFY(field->property("text").toString().contains(QLatin1String("\"debug\": true")));
        m_screen.click(field);
        // Puts the cursor behind the closing brace, so the two commas follow a complete document
        // and make it invalid.
        QTest::keyClick(m_window, Qt::Key_End, Qt::ControlModifier);
        m_screen.keys(QStringLiteral(",,"));
        QVERIFY(!m_controller->property("valid").toBool());
        auto* error = m_screen.find(QStringLiteral("jsonEditorError"));
        QVERIFY(error);
        // Only the start is compared, because the parser's own wording follows it.
        QVERIFY(error->property("text").toString().startsWith(QLatin1String("Invalid JSON: ")));
        QVERIFY(!m_screen.find(QStringLiteral("jsonEditorPrettify"))->isEnabled());
        m_screen.shoot(QStringLiteral("text-invalid"));

        m_screen.click(m_screen.find(QStringLiteral("jsonEditorTreeMode")));
        QVERIFY(itemWithText(m_window->contentItem(), QStringLiteral("Fix JSON errors to see tree view")));
        m_screen.shoot(QStringLiteral("tree-invalid"));

        // The caller's check: valid JSON without "servers".
        m_screen.click(m_screen.find(QStringLiteral("jsonEditorTextMode")));
        m_screen.click(m_screen.find(QStringLiteral("jsonEditorClear")));
        QCOMPARE(m_window->property("lastChange").toString(), QString());
        // The same item as before the visit to tree mode, so the editor has to hide its field
        // there and not destroy it.
        m_screen.click(field);
        // Valid JSON, but an array: it passes the parser and fails the caller's check, whose
        // message comes without the "Invalid JSON: " prefix.
        m_screen.keys(QStringLiteral("[1, 2]"));
        QCOMPARE(m_screen.find(QStringLiteral("jsonEditorError"))->property("text").toString(),
                 QStringLiteral("Configuration must have a \"servers\" object"));
        m_screen.shoot(QStringLiteral("text-rejected"));
    }

    void templatesPrettifyAndClear()
    {
        m_screen.click(m_screen.find(QStringLiteral("jsonEditorTemplates")));
        QTest::qWait(300);
        m_screen.shoot(QStringLiteral("templates"));
        auto* entry = itemWithText(m_window->contentItem(), QStringLiteral("HTTP server"));
        if (!entry)
            entry = itemWithText(qobject_cast<QQuickItem*>(m_window->contentItem()->parentItem()), QStringLiteral("HTTP server"));
        QVERIFY(entry);
        m_screen.click(entry);
        QTest::qWait(300);
        QVERIFY(m_window->property("lastChange").toString().contains(QLatin1String("localhost:3000")));
        QVERIFY(m_controller->property("valid").toBool());

        m_screen.click(m_screen.find(QStringLiteral("jsonEditorPrettify")));
        // The exact text fixes the format: two spaces for each level and no line break at the end.
        QCOMPARE(m_controller->property("text").toString(),
                 QStringLiteral("{\n  \"servers\": {\n    \"web\": {\n      \"url\": \"http://localhost:3000/mcp\"\n    }\n  }\n}"));
        QCOMPARE(m_screen.find(QStringLiteral("jsonEditorField"))->property("text").toString(), m_controller->property("text").toString());
        m_screen.shoot(QStringLiteral("prettified"));

        m_screen.click(m_screen.find(QStringLiteral("jsonEditorClear")));
        QCOMPARE(m_controller->property("text").toString(), QString());
        // Empty text counts as valid, although no JSON parser would accept it. That is why tree
        // mode below asks for JSON instead of asking to fix errors.
        QVERIFY(m_controller->property("valid").toBool());
        QVERIFY(!m_screen.find(QStringLiteral("jsonEditorClear"))->isEnabled());
        m_screen.click(m_screen.find(QStringLiteral("jsonEditorTreeMode")));
        QVERIFY(itemWithText(m_window->contentItem(), QStringLiteral("Enter JSON to see tree view")));
        m_screen.shoot(QStringLiteral("tree-empty"));
    }
};

QTEST_MAIN(TestJsonEditorScreens)
#include "test_json_editor_screens.moc"
