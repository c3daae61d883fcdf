pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.McpTester

// The connection form: server address, transport, custom headers, test and clear.
TesterCard {
    id: formCard

    readonly property bool editable: !McpTesterProvider.isConnecting && !McpTesterProvider.isConnected

    objectName: "connectionForm"
    title: "Connection Configuration"
    iconName: "settings_ethernet"

    ConnectionForm {
        id: form
        tester: McpTesterProvider
    }

    Text {
        textFormat: Text.PlainText
        text: "Server URL"
        font.pixelSize: 13
        font.weight: Font.Medium
        color: AppTheme.colors.onSurfaceVariant
    }
    TextField {
        id: urlField
        objectName: "urlField"
        horizontalAlignment: TextInput.AlignLeft
        Layout.fillWidth: true
        enabled: formCard.editable
        placeholderText: "https://example.com/mcp"
        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
        // The icon stands at the start: on the right in a right-to-left layout.
        leftPadding: LayoutMirroring.enabled ? 0 : 40
        rightPadding: LayoutMirroring.enabled ? 40 : 0
        text: form.url
        onTextEdited: form.url = text
        onAccepted: testButton.clicked()
        Icon {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            name: "link"
            size: 20
            color: AppTheme.colors.onSurfaceVariant
        }
    }
    Text {
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        objectName: "urlError"
        Layout.fillWidth: true
        visible: text.length > 0
        text: form.urlError.length > 0 ? form.urlError : McpTesterProvider.error
        color: AppTheme.colors.error
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }

    Text {
        textFormat: Text.PlainText
        text: "Transport Type"
        font.pixelSize: 13
        font.weight: Font.Medium
        color: AppTheme.colors.onSurfaceVariant
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Icon {
            name: "settings_input_antenna"
            size: 20
            color: AppTheme.colors.onSurfaceVariant
        }
        PlainComboBox {
            objectName: "transportBox"
            Layout.fillWidth: true
            enabled: formCard.editable
            model: form.transportLabels
            currentIndex: form.transportIndex
            onActivated: (index) => form.transportIndex = index
        }
    }

    Text {
        textFormat: Text.PlainText
        text: "Custom Headers (optional)"
        font.pixelSize: 13
        font.weight: Font.Medium
        color: AppTheme.colors.onSurfaceVariant
    }
    Repeater {
        model: form.headers
        delegate: RowLayout {
            id: headerRow
            required property int index
            required property string name
            required property string value
            required property bool masked
            objectName: "headerRow" + index
            Layout.fillWidth: true
            spacing: 8
            TextField {
                objectName: "headerName"
                horizontalAlignment: TextInput.AlignLeft
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                enabled: formCard.editable
                placeholderText: "Key"
                text: headerRow.name
                onTextEdited: form.headers.setName(headerRow.index, text)
            }
            TextField {
                objectName: "headerValue"
                horizontalAlignment: TextInput.AlignLeft
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                enabled: formCard.editable
                placeholderText: "Value"
                echoMode: headerRow.masked ? TextInput.Password : TextInput.Normal
                passwordCharacter: "•"
                text: headerRow.value
                onTextEdited: form.headers.setValue(headerRow.index, text)
            }
            IconButton {
                objectName: "removeHeader"
                enabled: formCard.editable
                iconName: "delete_outline"
                ToolTip.text: "Remove header"
                onClicked: form.headers.remove(headerRow.index)
            }
        }
    }
    Button {
        objectName: "addHeader"
        visible: formCard.editable
        flat: true
        text: "Add Header"
        icon.source: ""
        onClicked: form.headers.add()
        contentItem: Row {
            spacing: 6
            Icon {
                name: "add"
                size: 18
                color: AppTheme.colors.primary
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: "Add Header"
                color: AppTheme.colors.primary
                font.pixelSize: 14
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        Button {
            id: testButton
            objectName: "testButton"
            Layout.fillWidth: true
            highlighted: true
            enabled: formCard.editable
            onClicked: form.test()
            contentItem: Item {
                implicitWidth: 160
                implicitHeight: 24
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Spinner {
                        visible: McpTesterProvider.isConnecting
                        anchors.verticalCenter: parent.verticalCenter
                        size: 18
                        strokeWidth: 2
                        color: testButton.enabled ? AppTheme.colors.onPrimary : AppTheme.alpha(AppTheme.colors.onSurface, 0.38)
                    }
                    Icon {
                        visible: !McpTesterProvider.isConnecting
                        name: "cloud"
                        size: 18
                        color: testButton.enabled ? AppTheme.colors.onPrimary : AppTheme.alpha(AppTheme.colors.onSurface, 0.38)
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "testButtonLabel"
                        text: McpTesterProvider.isConnecting ? "Testing..." : "Test Connection"
                        color: testButton.enabled ? AppTheme.colors.onPrimary : AppTheme.alpha(AppTheme.colors.onSurface, 0.38)
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
        Button {
            id: clearButton
            objectName: "clearFormButton"
            enabled: !McpTesterProvider.isConnecting
            onClicked: form.clear()
            contentItem: Row {
                spacing: 8
                Icon {
                    name: "cleaning_services"
                    size: 18
                    color: AppTheme.colors.primary
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Clear Form"
                    color: AppTheme.colors.primary
                    font.pixelSize: 14
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
