import QtQuick
import QtTest
import Zarn

// What the bubbles and the talk-mode switches bind to: the read-out holder's entry and its state.
Item {
    id: root
    width: 200
    height: 100

    Component {
        id: talkSwitch
        Text {
            text: geminiTtsProvider.state.talkModeEnabled ? "on" : "off"
            property bool speaking: geminiTtsProvider.state.isActiveFor("m1")
        }
    }

    TestCase {
        name: "ReadOut"
        when: windowShown

        function test_stateAndTalkMode() {
            verify(geminiTtsProvider !== null)
            compare(geminiTtsProvider.state.stateName, "idle")
            verify(geminiTtsProvider.state.isIdle)
            verify(!geminiTtsProvider.state.hasCurrentMessage)
            compare(geminiTtsProvider.state.progress, 0)

            const view = createTemporaryObject(talkSwitch, root)
            compare(view.text, "off")
            verify(!view.speaking)
            geminiTtsProvider.toggleTalkMode()
            compare(view.text, "on")
            geminiTtsProvider.toggleTalkMode()
            compare(view.text, "off")
        }
    }
}
