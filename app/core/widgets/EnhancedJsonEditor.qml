pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui

// An editor for one JSON document: a text mode and a tree mode, validation on every change and a
// toolbar to re-lay out, copy, paste, fill from a template and clear. The state and the operations are
// JsonEditorController's; this file only lays them out. `initialJson` is read once, at creation; the
// caller follows the text through jsonChanged.
Rectangle {
    id: editor

    // After every change, once the text is validated.
    signal jsonChanged(string text)

    property string initialJson
    property string hintText
    property string labelText
    property list<JsonTemplate> templates
    // function (text) returning an error message, or "" / null when the text is acceptable.
    property var validator: null
    property int minLines: 6
    property int maxLines: 15
    // The enclosing screen's message bar; the editor's own when none is given.
    property SnackBar messageBar: null

    readonly property JsonEditorController controller: controller

    implicitWidth: 480
    implicitHeight: column.implicitHeight + 2
    radius: 8
    color: "transparent"
    border.width: 1
    border.color: AppTheme.colors.outlineVariant

    JsonEditorController {
        id: controller
        validator: editor.validator
        onJsonChanged: text => editor.jsonChanged(text)
        onFieldReplaced: text => field.text = text
        onNotice: (message, isError, durationMs) => {
            const bar = editor.messageBar !== null ? editor.messageBar : ownBar;
            bar.show(message, isError, durationMs);
        }
    }

    Component.onCompleted: {
        controller.begin(editor.initialJson);
        field.text = controller.text;
    }

    component Segment: AbstractButton {
        id: segment
        property string iconName
        property bool selected
        implicitHeight: 32
        leftPadding: 12
        rightPadding: 12
        contentItem: Row {
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: segment.selected ? "check" : segment.iconName
                size: 18
                color: segment.selected ? AppTheme.colors.onSecondaryContainer : AppTheme.colors.onSurface
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: segment.text
                font.pixelSize: 14
                font.weight: Font.Medium
                color: segment.selected ? AppTheme.colors.onSecondaryContainer : AppTheme.colors.onSurface
            }
        }
        background: Rectangle {
            radius: height / 2
            color: segment.selected ? AppTheme.colors.secondaryContainer
                                    : segment.hovered ? AppTheme.alpha(AppTheme.colors.onSurface, 0.08) : "transparent"
        }
    }

    component BarButton: IconButton {
        property string tip
        ToolTip.text: tip  // own text: the bar's own button names
        iconColor: AppTheme.colors.onSurfaceVariant
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 1
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 4
            spacing: 0

            Rectangle {
                Layout.leftMargin: 4
                implicitWidth: segments.implicitWidth + 6
                implicitHeight: segments.implicitHeight + 6
                radius: height / 2
                color: "transparent"
                border.width: 1
                border.color: AppTheme.colors.outline
                Row {
                    id: segments
                    x: 3
                    y: 3
                    spacing: 2
                    Segment {
                        objectName: "jsonEditorTextMode"
                        text: "Text"
                        iconName: "code"
                        selected: !controller.treeMode
                        onClicked: controller.treeMode = false
                    }
                    Segment {
                        objectName: "jsonEditorTreeMode"
                        text: "Tree"
                        iconName: "account_tree"
                        selected: controller.treeMode
                        onClicked: controller.treeMode = true
                    }
                }
            }
            Item { Layout.fillWidth: true }
            BarButton {
                objectName: "jsonEditorPrettify"
                iconName: "auto_fix_high"
                tip: "Prettify JSON (2-space)"
                enabled: controller.valid
                onClicked: controller.prettify()
            }
            BarButton {
                objectName: "jsonEditorFormat"
                iconName: "format_indent_increase"
                tip: "Format JSON (4-space)"
                enabled: controller.valid
                onClicked: controller.format()
            }
            BarButton {
                objectName: "jsonEditorMinify"
                iconName: "compress"
                tip: "Minify JSON"
                enabled: controller.valid
                onClicked: controller.minify()
            }
            BarButton {
                objectName: "jsonEditorCopy"
                iconName: "content_copy"
                tip: "Copy to clipboard"
                enabled: controller.hasText
                onClicked: controller.copyToClipboard()
            }
            BarButton {
                objectName: "jsonEditorPaste"
                iconName: "content_paste"
                tip: "Paste from clipboard"
                onClicked: controller.pasteFromClipboard()
            }
            BarButton {
                id: templateButton
                objectName: "jsonEditorTemplates"
                iconName: "library_add"
                tip: "Apply template"
                toolTipAllowed: !templateMenu.visible
                onClicked: templateMenu.open()

                Menu {
                    id: templateMenu
                    x: templateButton.width - width
                    y: templateButton.height
                    width: 320
                    Instantiator {
                        model: editor.templates
                        delegate: MenuItem {
                            id: entry
                            required property JsonTemplate modelData
                            implicitHeight: 48
                            onTriggered: controller.applyTemplate(entry.modelData.json)
                            contentItem: RowLayout {
                                spacing: 12
                                Icon {
                                    name: entry.modelData.icon
                                    size: 20
                                    color: AppTheme.colors.onSurfaceVariant
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 0
                                    Text {
                                        Layout.fillWidth: true
                                        textFormat: Text.PlainText
                                        text: entry.modelData.name
                                        elide: Text.ElideRight
                                        font.pixelSize: 14
                                        color: AppTheme.colors.onSurface
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        textFormat: Text.PlainText
                                        text: entry.modelData.description
                                        elide: Text.ElideRight
                                        font.pixelSize: 12
                                        color: AppTheme.colors.onSurfaceVariant
                                    }
                                }
                            }
                        }
                        onObjectAdded: (index, object) => templateMenu.insertItem(index, object as MenuItem)
                        onObjectRemoved: (index, object) => templateMenu.removeItem(object as MenuItem)
                    }
                }
            }
            BarButton {
                objectName: "jsonEditorClear"
                iconName: "clear"
                tip: "Clear"
                enabled: controller.hasText
                onClicked: controller.clear()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppTheme.colors.outlineVariant
        }

        // Text mode.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            visible: !controller.treeMode
            spacing: 4

            Text {
                Layout.fillWidth: true
                visible: editor.labelText.length > 0
                textFormat: Text.PlainText
                text: editor.labelText
                font.pixelSize: 12
                color: field.activeFocus ? AppTheme.colors.primary : AppTheme.colors.onSurfaceVariant
            }

            Rectangle {
                id: fieldFrame
                // The laid-out pitch, which can be a pixel more than the font's line spacing.
                readonly property real lineHeight: field.lineCount > 0 ? field.contentHeight / field.lineCount
                                                                       : Math.ceil(metrics.lineSpacing)
                // Between minLines and maxLines lines of text; the field scrolls beyond.
                readonly property real padding: field.topPadding + field.bottomPadding + 2
                readonly property real wanted: Math.max(editor.minLines * lineHeight + padding,
                                                        Math.min(editor.maxLines * lineHeight + padding, field.implicitHeight + 2))
                Layout.fillWidth: true
                implicitHeight: wanted
                radius: 4
                color: "transparent"
                border.width: field.activeFocus ? 2 : 1
                border.color: !controller.valid ? AppTheme.colors.error
                              : field.activeFocus ? AppTheme.colors.primary : AppTheme.colors.outline

                FontMetrics { id: metrics; font: field.font }

                ScrollView {
                    id: scroller
                    anchors.fill: parent
                    anchors.rightMargin: 36
                    TextArea {
                        id: field
                        objectName: "jsonEditorField"
                        // JSON reads from the left on every page.
                        readonly property bool ownTextDirection: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.NoWrap
                        selectByMouse: true
                        placeholderText: editor.hintText  // own text: the caller's hint
                        font.family: "monospace"
                        font.pixelSize: 13
                        color: AppTheme.colors.onSurface
                        topPadding: 10
                        bottomPadding: 10
                        leftPadding: 12
                        background: null
                        onTextChanged: controller.editTyped(text)
                    }
                }
                Icon {
                    objectName: "jsonEditorState"
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 10
                    name: controller.valid ? "check_circle" : "error"
                    size: 20
                    color: controller.valid ? AppTheme.colors.primary : AppTheme.colors.error
                }
            }

            Text {
                objectName: "jsonEditorError"
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                visible: !controller.valid
                textFormat: Text.PlainText
                text: controller.errorMessage
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: AppTheme.colors.error
            }
        }

        // Tree mode.
        Rectangle {
            Layout.fillWidth: true
            Layout.margins: 12
            visible: controller.treeMode && controller.blank
            implicitHeight: 200
            radius: 4
            color: "transparent"
            border.color: AppTheme.colors.outlineVariant
            Column {
                anchors.centerIn: parent
                spacing: 8
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "data_object"
                    size: 48
                    color: AppTheme.alpha(AppTheme.colors.onSurface, 0.38)
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    textFormat: Text.PlainText
                    text: "Enter JSON to see tree view"
                    font.pixelSize: 14
                    color: AppTheme.alpha(AppTheme.colors.onSurface, 0.38)
                }
            }
        }

        Rectangle {
            id: panel
            Layout.fillWidth: true
            Layout.margins: 12
            visible: controller.treeMode && !controller.blank && !controller.valid
            implicitHeight: 200
            radius: 4
            color: "transparent"
            border.color: AppTheme.colors.error
            Column {
                anchors.centerIn: parent
                width: panel.width - 32
                spacing: 8
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "error"
                    size: 48
                    color: AppTheme.colors.error
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    text: "Fix JSON errors to see tree view"
                    font.pixelSize: 14
                    color: AppTheme.colors.error
                }
                Text {
                    width: parent.width
                    visible: controller.errorMessage.length > 0
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    text: controller.errorMessage
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: AppTheme.colors.error
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.margins: 12
            visible: controller.treeMode && !controller.blank && controller.valid
            implicitHeight: 300
            radius: 4
            color: "transparent"
            border.color: AppTheme.colors.outlineVariant
            JsonTreeView {
                anchors.fill: parent
                anchors.margins: 1
                jsonModel: controller.treeModel
            }
        }
    }

    SnackBar {
        id: ownBar
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
    }
}
