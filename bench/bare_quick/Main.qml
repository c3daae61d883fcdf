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
}
