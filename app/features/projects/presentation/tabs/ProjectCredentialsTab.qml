pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Projects

// The credentials tab: one card per stored credential, the password masked until revealed; copy
// buttons put a value on the clipboard, where it stays until the user replaces it.
ColumnLayout {
    id: tab

    required property ProjectDetailHolder detail

    signal notice(string text)

    objectName: "credentialsTab"
    spacing: 12

    ProjectCredentialsTabModel {
        id: tabModel
        detail: tab.detail
        onCopied: (message) => tab.notice(message)
    }

    SectionLoadError {
        objectName: "credentialsError"
        Layout.fillWidth: true
        visible: tabModel.error.length > 0
        title: AppLocalizations.current.projectCredentialsLoadFailed
        message: tabModel.error
        busy: tab.detail.reloading
        onRetry: tab.detail.refresh()
    }

    ColumnLayout {
        objectName: "noCredentials"
        Layout.fillWidth: true
        Layout.topMargin: 24
        Layout.bottomMargin: 24
        visible: tabModel.credentials.length === 0 && tabModel.error.length === 0
        spacing: 8
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "key_off"
            size: 44
            color: AppTheme.colors.onSurfaceVariant
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: "No credentials yet"
            color: AppTheme.colors.onSurface
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: "Securely store project access keys and logins."
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: 13
        }
        Button {
            objectName: "credentialsRefresh"
            Layout.alignment: Qt.AlignHCenter
            highlighted: true
            icon.name: "refresh"
            text: "Refresh"
            onClicked: tab.detail.refresh()
        }
    }

    component Field: RowLayout {
        id: field
        required property string label
        required property string value
        property bool link: false
        signal copy()
        Layout.fillWidth: true
        spacing: 8
        Text {
            horizontalAlignment: Text.AlignLeft
            Layout.preferredWidth: 90
            textFormat: Text.PlainText
            text: field.label
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: 13
        }
        Text {
            objectName: "credentialValue_" + field.label
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: field.value
            color: field.link ? AppTheme.colors.primary : AppTheme.colors.onSurface
            font.underline: field.link
            font.pixelSize: 14
            elide: Text.ElideRight
        }
        IconButton {
            objectName: "copy_" + field.label
            iconName: "content_copy"
            ToolTip.text: "Copy"
            onClicked: field.copy()
        }
    }

    Repeater {
        model: tabModel.credentials
        Rectangle {
            id: card
            required property projectCredentialRow modelData
            required property int index
            property bool revealed: false
            objectName: "credential_" + index
            Layout.fillWidth: true
            implicitHeight: cardColumn.implicitHeight + 28
            radius: 12
            color: AppTheme.colors.surfaceContainerLow
            border.width: 1
            border.color: AppTheme.colors.outlineVariant
            ColumnLayout {
                id: cardColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 14
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Icon {
                        name: card.modelData.icon
                        size: 26
                        color: AppTheme.colors.primary
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Text {
                            objectName: "credentialName"
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: card.modelData.name
                            color: AppTheme.colors.onSurface
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: card.modelData.type
                            color: AppTheme.colors.onSurfaceVariant
                            font.pixelSize: 12
                        }
                    }
                    IconButton {
                        id: menuButton
                        objectName: "credentialMenu"
                        iconName: "more_vert"
                        ToolTip.text: "More"
                        // Under the button, lined up with its outer edge: opened at the pointer, the
                        // menu ran past the window's edge.
                        onClicked: cardMenu.popup(menuButton, menuButton.mirrored ? 0 : menuButton.width - cardMenu.width,
                                                  menuButton.height)
                    }
                    Menu {
                        id: cardMenu
                        objectName: "credentialMenuPopup"
                        // Editing and deleting a credential are not offered by the backend yet.
                        IconMenuItem {
                            objectName: "credentialEdit"
                            text: "Edit"
                            iconName: "edit"
                        }
                        IconMenuItem {
                            objectName: "credentialDelete"
                            text: "Delete"
                            iconName: "delete"
                            tone: AppTheme.colors.error
                        }
                    }
                }
                Field {
                    visible: card.modelData.hasUrl
                    label: "URL"
                    value: card.modelData.url
                    link: true
                    onCopy: tabModel.copy(card.index, "URL")
                }
                Field {
                    visible: card.modelData.hasUsername
                    label: "Username"
                    value: card.modelData.username
                    onCopy: tabModel.copy(card.index, "Username")
                }
                RowLayout {
                    objectName: "passwordRow"
                    Layout.fillWidth: true
                    visible: card.modelData.hasPassword
                    spacing: 8
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        Layout.preferredWidth: 90
                        textFormat: Text.PlainText
                        text: "Password"
                        color: AppTheme.colors.onSurfaceVariant
                        font.pixelSize: 13
                    }
                    Text {
                        objectName: "passwordText"
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: tabModel.passwordText(card.index, card.revealed)
                        color: AppTheme.colors.onSurface
                        font.family: "monospace"
                        font.pixelSize: 14
                        elide: Text.ElideRight
                    }
                    IconButton {
                        objectName: "revealPassword"
                        iconName: card.revealed ? "visibility_off" : "visibility"
                        ToolTip.text: card.revealed ? "Hide password" : "Show password"
                        onClicked: card.revealed = !card.revealed
                    }
                    IconButton {
                        objectName: "copy_Password"
                        iconName: "content_copy"
                        ToolTip.text: "Copy"
                        onClicked: tabModel.copy(card.index, "Password")
                    }
                }
            }
        }
    }
}
