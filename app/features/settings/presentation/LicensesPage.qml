pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Settings

// The licences of the packages the application is built from: one row per package, its licence text
// below it when opened.
Rectangle {
    id: page

    objectName: "licensesPage"
    readonly property AppLocalizationsCatalogue texts: AppLocalizations.current

    signal closed()

    color: AppTheme.colors.surface

    LicenseListModel {
        id: licenses
    }

    ModernAppBar {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: page.texts.settingsLicenses
        leading: backButton
    }
    IconButton {
        id: backButton
        objectName: "back"
        iconName: "arrow_back"
        ToolTip.text: "Back"
        onClicked: page.closed()
    }

    ListView {
        id: list
        objectName: "licenseList"
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: licenses
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: ColumnLayout {
            id: row
            required property string name
            required property string version
            required property string licenses
            required property string text
            property bool open: false
            width: list.width
            spacing: 0

            ItemDelegate {
                objectName: "license_" + row.name
                Layout.fillWidth: true
                onClicked: row.open = !row.open
                contentItem: RowLayout {
                    spacing: 12
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: row.name + (row.version.length > 0 ? "  " + row.version : "")
                            color: AppTheme.colors.onSurface
                            font.pixelSize: AppTheme.text.bodyLarge.pixelSize
                            elide: Text.ElideRight
                        }
                        Text {
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: row.licenses
                            color: AppTheme.colors.onSurfaceVariant
                            font.pixelSize: AppTheme.text.bodySmall.pixelSize
                            wrapMode: Text.Wrap
                        }
                    }
                    Icon {
                        name: row.open ? "expand_less" : "expand_more"
                        color: AppTheme.colors.onSurfaceVariant
                    }
                }
            }
            TextEdit {
                horizontalAlignment: TextEdit.AlignLeft
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                visible: row.open
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                text: row.open ? row.text : ""
                color: AppTheme.colors.onSurfaceVariant
                font.family: "monospace"
                font.pixelSize: 11
            }
        }
    }
}
