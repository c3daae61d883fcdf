import QtQuick
import QtTest
import Zarn

Item {
    id: root
    width: 600
    height: 400

    // Whatever lies under a button must not get its taps.
    MouseArea {
        id: underneath
        property int clicks: 0
        anchors.fill: parent
        onClicked: clicks += 1
    }

    Component { id: primary; PrimaryButton { label: "Save" } }
    Component { id: secondary; SecondaryButton { label: "Back" } }

    TestCase {
        name: "Buttons"
        when: windowShown

        property int calls: 0
        function count() { calls += 1 }

        function init() { calls = 0; underneath.clicks = 0 }

        function test_disabledOrLoadingIgnoresTaps_data() {
            return [
                { tag: "primary loading", component: primary, withAction: true, loading: true },
                { tag: "primary without action", component: primary, withAction: false, loading: false },
                { tag: "secondary loading", component: secondary, withAction: true, loading: true },
                { tag: "secondary without action", component: secondary, withAction: false, loading: false },
            ];
        }
        // A button whose taps count.
        function make(component, properties) {
            const button = createTemporaryObject(component, root, properties);
            button.activated.connect(count);
            return button;
        }

        function test_disabledOrLoadingIgnoresTaps(data) {
            const button = make(data.component, {
                actionEnabled: data.withAction, loading: data.loading, x: 20, y: 20 });
            verify(button);
            compare(button.interactive, false);
            compare(button.spinnerVisible, data.loading);
            mouseClick(button);
            compare(calls, 0);
            compare(underneath.clicks, 0);
            mousePress(button);
            compare(button.scale, 1.0);
            compare(button.pressedMark, false);
            mouseRelease(button);
        }

        function test_disabledPrimaryShowsGreyGradient() {
            const enabled = make(primary, {});
            compare(enabled.decoration.radius, 12);
            const disabled = make(primary, { actionEnabled: false, y: 80 });
            const on = enabled.decoration;
            const off = disabled.decoration;
            compare(on.gradient[0], Qt.color("#2563EB"));
            compare(on.gradient[1], Qt.color("#3B82F6"));
            compare(on.shadows.length, 1);
            compare(on.shadows[0].blurRadius, 12);
            compare(off.gradient[0], Qt.color("#E0E0E0"));
            compare(off.gradient[1], Qt.color("#BDBDBD"));
            compare(off.shadows.length, 0);
        }

        function test_tapCallsActionAndPressScales() {
            const button = make(primary, { x: 20, y: 20 });
            compare(button.height, 56);
            mousePress(button);
            verify(button.pressedMark);
            tryCompare(button, "scale", 0.95, 1000);
            mouseRelease(button);
            compare(calls, 1);
            tryCompare(button, "scale", 1.0, 1000);
        }

        function test_pressAndDragOffDoesNotCallTheAction_data() {
            return [{ tag: "primary", component: primary }, { tag: "secondary", component: secondary }];
        }
        function test_pressAndDragOffDoesNotCallTheAction(data) {
            const button = make(data.component, { x: 20, y: 20 });
            mousePress(button, 10, 10);
            mouseMove(button, button.width + 100, button.height + 100);
            mouseRelease(button, button.width + 100, button.height + 100);
            compare(calls, 0);
            compare(button.pressedMark, false);
        }

        function test_widthAsGivenElseContent() {
            const fixed = make(primary, { buttonWidth: 300 });
            compare(fixed.width, 300);
            const auto = make(primary, { icon: "save" });
            verify(auto.width > 48 && auto.width < 300);
        }
    }
}
