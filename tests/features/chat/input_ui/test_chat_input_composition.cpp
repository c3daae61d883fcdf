// The message input under a real input-method composition: Enter that commits composed text never
// sends; the next Enter sends the committed text.
#include "composition/ui_providers.h"
#include "core/services/settings_service.h"
#include "core/state/language_notifier.h"
#include "features/chat/presentation/chat_holders.h"
#include "platform/system_appearance.h"

#include <QInputMethodEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

using namespace zarn;

// Loads the real input in a QML host window and drives it with input-method and key events; the
// host's "sends" and "lastSent" properties tell what was sent.
class TestChatInputComposition : public QObject {
    Q_OBJECT

    SettingsService m_settings;

private Q_SLOTS:
    void enterDuringCompositionNeverSends_data()
    {
        QTest::addColumn<SendKeyModeHolder::Mode>("mode");
        QTest::addColumn<int>("modifiers");
        // Each row pairs a mode with the key that sends in it, so a press that sends nothing can
        // only be due to the composition.
        QTest::newRow("Enter in enterToSend") << SendKeyModeHolder::EnterToSend << int(Qt::NoModifier);
        QTest::newRow("Ctrl+Enter in ctrlEnterToSend") << SendKeyModeHolder::CtrlEnterToSend << int(Qt::ControlModifier);
    }

    void enterDuringCompositionNeverSends()
    {
        QFETCH(SendKeyModeHolder::Mode, mode);
        QFETCH(int, modifiers);
        QQuickStyle::setStyle(QStringLiteral("Material"));
        // Parented to the test object, so both outlive the engine below, whose QML uses them until
        // it is destroyed at the end of the function.
        auto* language = new LanguageNotifier(m_settings, this);
        auto* providers = new UiProviders(language, std::make_unique<FixedSystemAppearance>(false), this);
        QQmlApplicationEngine engine;
        // Has to precede load(), since the bindings are evaluated while the file loads.
        providers->expose(&engine);
        engine.load(QUrl::fromLocalFile(qEnvironmentVariable("ZARN_SOURCE_DIR")
                                        + QStringLiteral("/tests/features/chat/input_ui/CompositionHost.qml")));
        QVERIFY(!engine.rootObjects().isEmpty());
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        // An item gets active focus only in an active window, and the key presses below go to the
        // focused item.
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* input = window->property("input").value<QQuickItem*>();
        QVERIFY(input);
        input->setProperty("sendKeyMode", int(mode));
        QMetaObject::invokeMethod(input, "focusField");
        auto* field = input->findChild<QQuickItem*>(QStringLiteral("messageField"));
        QVERIFY(field);
        QTRY_VERIFY(field->hasActiveFocus());
        field->setProperty("text", QStringLiteral("Hello "));
        // Behind the six characters of "Hello ", so the composed text lands at the end.
        field->setProperty("cursorPosition", 6);

        // Preedit text without a commit string: the field shows it, but it isn't part of "text"
        // yet.
        QInputMethodEvent composing(QStringLiteral("にほん"), {});
        QCoreApplication::sendEvent(field, &composing);
        QCOMPARE(field->property("preeditText").toString(), QStringLiteral("にほん"));
        QTest::keyClick(window, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(window->property("sends").toInt(), 0);

        // An event with empty preedit text ends the composition, and its commit string is inserted
        // at the cursor.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("日本"));
        QCoreApplication::sendEvent(field, &commit);
        QVERIFY(field->property("preeditText").toString().isEmpty());
        QVERIFY(field->property("text").toString().contains(QStringLiteral("日本")));
        // The very same key press now sends, which proves that the zero above wasn't caused by a
        // key that never arrived.
        QTest::keyClick(window, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(window->property("sends").toInt(), 1);
        QVERIFY(window->property("lastSent").toString().startsWith(QStringLiteral("Hello")));
        QVERIFY(window->property("lastSent").toString().endsWith(QStringLiteral("日本")));
        QCOMPARE(field->property("text").toString(), QString());
    }
};

QTEST_MAIN(TestChatInputComposition)
#include "test_chat_input_composition.moc"
