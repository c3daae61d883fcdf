import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

ApplicationWindow {
    title: "Bare"
    width: 1280
    height: 720
    visible: true
    Material.theme: Material.Light

    // For bench/idle_pages.sh: one looping animation of an item loopSize pixels across, drawn
    // loopFps times a second (60: a plain animation, one step per frame), none while loopSize is 0.
    property int loopSize: 0
    property int loopFps: 60

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton { text: "☰" }
            Label { text: "Conversations"; elide: Label.ElideRight; Layout.fillWidth: true }
            ToolButton { text: "⋮" }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        Loader {
            Layout.alignment: Qt.AlignHCenter
            active: loopSize > 0
            sourceComponent: loopFps >= 60 ? everyFrame : stepped
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: 20
            // Plain rows: a full-width ItemDelegate costs about 5 MiB a row under the software scene
            // graph (its Material ripple), which would flatter anything measured against this app.
            delegate: Label {
                required property int index
                width: ListView.view.width
                padding: 16
                text: "Row " + (index + 1)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            TextField { placeholderText: "Type a message"; Layout.fillWidth: true }
            Button { text: "Attach"; flat: true }
            Button { text: "Send"; highlighted: true }
        }
    }

    // The same breathing scale as the application's looping picture: 1 to 1.08 and back in 2.8 s.
    function breath(t: real): real { return 1 + 0.04 * (1 - Math.cos(2 * Math.PI * t / 2800)) }
    Component {
        id: everyFrame
        Rectangle {
            width: loopSize; height: loopSize; radius: loopSize / 4; color: "#6750a4"
            SequentialAnimation on scale {
                loops: Animation.Infinite
                NumberAnimation { from: 1; to: 1.08; duration: 1400; easing.type: Easing.InOutSine }
                NumberAnimation { from: 1.08; to: 1; duration: 1400; easing.type: Easing.InOutSine }
            }
        }
    }
    Component {
        id: stepped
        Rectangle {
            id: box
            property real t: 0
            width: loopSize; height: loopSize; radius: loopSize / 4; color: "#6750a4"
            scale: breath(t)
            Timer { interval: 1000 / loopFps; repeat: true; running: true; onTriggered: box.t += interval }
        }
    }
}
