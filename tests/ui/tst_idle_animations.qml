import QtQuick
import QtQuick.Controls
import QtTest
import Zarn

// Looping animations draw only while they are shown: once their item (or what holds it) is hidden,
// the window draws no frame for them.
Item {
    id: root
    width: 600
    height: 500

    Component { id: spinnerComponent; Spinner { size: 24 } }
    Component { id: summaryLoadingComponent; SummaryLoadingBubble { width: 500 } }
    Component { id: languagesPictureComponent; LanguagesPicture { width: 200; height: 200; iconSize: 140 } }
    Component {
        id: fieldComponent
        TextArea {
            width: 300
            cursorDelegate: RestingCursor { objectName: "cursor"; restAfter: 3000 }
        }
    }
    // What holds the animated item: hiding it hides the item, as leaving a page or closing a list's
    // footer does.
    Component { id: holderComponent; Item { width: 600; height: 500 } }

    SignalSpy { id: frames; signalName: "frameSwapped" }

    TestCase {
        name: "IdleAnimations"
        when: windowShown

        function init() {
            frames.target = root.Window.window;
        }

        // Frames the window draws over `ms` of idle time from now.
        function framesOver(ms: int): int {
            frames.clear();
            wait(ms);
            return frames.count;
        }

        function test_drawsOnlyWhileShown_data() {
            return [
                { tag: "spinner, item hidden", component: spinnerComponent, hide: "item" },
                { tag: "spinner, holder hidden", component: spinnerComponent, hide: "holder" },
                { tag: "summary placeholder, item hidden", component: summaryLoadingComponent, hide: "item" },
                { tag: "summary placeholder, holder hidden", component: summaryLoadingComponent, hide: "holder" },
                { tag: "languages picture, item hidden", component: languagesPictureComponent, hide: "item" },
                { tag: "languages picture, holder hidden", component: languagesPictureComponent, hide: "holder" },
            ];
        }

        function test_drawsOnlyWhileShown(data) {
            const holder = createTemporaryObject(holderComponent, root);
            const item = createTemporaryObject(data.component, holder);
            verify(item);
            // Any entrance (the placeholder's fade) has ended; the loop still draws.
            wait(500);
            verify(framesOver(600) > 0, "draws while shown");
            (data.hide === "item" ? item : holder).visible = false;
            // The frame that takes it off the screen.
            wait(100);
            compare(framesOver(600), 0);
            (data.hide === "item" ? item : holder).visible = true;
            verify(framesOver(600) > 0, "draws again once shown again");
        }

        function test_languagesPictureStepsAtALowRate() {
            const picture = createTemporaryObject(languagesPictureComponent, root);
            wait(200);
            // Eight steps a second, one frame each: far from a frame at every refresh.
            const drawn = framesOver(1000);
            verify(drawn > 0 && drawn <= 12, "frames in one second: " + drawn);
        }

        function test_focusedFieldsCursorRestsAfterTyping() {
            const field = createTemporaryObject(fieldComponent, root);
            field.forceActiveFocus();
            const cursor = findChild(field, "cursor");
            verify(cursor, "the field shows its cursor");
            verify(cursor.visible && cursor.blinking);
            // Two frames a second: the field's own blink clock adds none.
            const blinks = framesOver(2000);
            verify(blinks > 0 && blinks <= 5, "frames in two seconds of blinking: " + blinks);
            // Left alone: it rests, shown, and the window draws nothing more.
            tryVerify(() => !cursor.blinking, 5000);
            verify(cursor.visible);
            verify(cursor.lit);
            wait(100);
            compare(framesOver(3000), 0);
            // Typing wakes it.
            keyClick(Qt.Key_A);
            compare(field.text, "a");
            verify(cursor.blinking);
            verify(cursor.lit);
            // Without focus it is hidden and still.
            field.focus = false;
            verify(!cursor.visible && !cursor.blinking);
        }

        function test_languagesPictureRestsAfterItsBreaths() {
            const holder = createTemporaryObject(holderComponent, root);
            const picture = createTemporaryObject(languagesPictureComponent, holder, { breaths: 1 });
            tryVerify(() => picture.running);
            tryVerify(() => !picture.running, 5000);
            wait(100);
            compare(framesOver(600), 0);
            // Shown again (the step left and entered again): it breathes again.
            holder.visible = false;
            holder.visible = true;
            tryVerify(() => picture.running);
            verify(framesOver(600) > 0);
        }

        function test_languagesPictureStandsStillInAMinimisedWindow() {
            const picture = createTemporaryObject(languagesPictureComponent, root);
            const window = root.Window.window;
            tryVerify(() => picture.running);
            window.showMinimized();
            tryVerify(() => window.visibility === Window.Minimized);
            verify(!picture.running);
            window.showNormal();
            tryVerify(() => window.visibility !== Window.Minimized);
            tryVerify(() => picture.running);
        }
    }
}
