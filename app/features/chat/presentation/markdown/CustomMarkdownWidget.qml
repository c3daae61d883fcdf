pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Chat

// One Markdown text as selectable, styled blocks (AppMarkdownTheme): paragraphs and headings as rich
// text, lists with their markers and task boxes, quotes with a bar, tables, rules, footnotes and code
// cards. The blocks keep their ids while a reply streams, so only the changed ones update. A tapped
// link opens only after the confirmation dialog.
Item {
    id: root

    // Straight into the block model: a text held in a QML property would be copied into the script
    // engine on every streamed piece, and those copies are what wakes its garbage collector.
    property alias text: blockModel.markdown
    // Each paragraph keeps its own script's direction, whatever the layout's: a reply in English on an
    // Arabic page reads from the left.
    readonly property bool ownTextDirection: true
    property bool selectable: true
    property color textColor: sheet.textColor
    // The widest the text may grow; the widget fits its content's width below it.
    property real maximumWidth: 600
    signal snackBarRequested(string text, bool isError, int durationMs)

    readonly property var sheet: AppMarkdownTheme.getTheme()
    readonly property alias blocks: blockModel
    readonly property alias linkController: links
    property LinkConfirmationDialog openDialog: null

    implicitWidth: Math.min(maximumWidth, Math.ceil(column.naturalWidth))
    implicitHeight: column.implicitHeight

    MarkdownBlockModel { id: blockModel }

    LinkTapController {
        id: links
        onConfirmationRequested: target => root.confirm(target)
        onSnackBarRequested: (text, isError, durationMs) => root.snackBarRequested(text, isError, durationMs)
    }

    function tapLink(target: string): void { links.tap(target) }

    function confirm(target: string): void {
        const component = Qt.createComponent("LinkConfirmationDialog.qml");
        const dialog = component.createObject(root.Window.window ? root.Window.window.contentItem : root, { target: target });
        if (!dialog)
            return;
        root.openDialog = dialog;
        dialog.decided.connect(function(open) {
            // An answer after the widget went away does nothing.
            if (open && root && root.visible !== undefined)
                links.open(target);
            root.openDialog = null;
            dialog.destroy();
        });
        dialog.open();
    }

    Column {
        id: column
        width: root.width
        spacing: root.sheet.blockSpacing
        property real naturalWidth: {
            // One list wrapper per evaluation, not two per child.
            const items = children;
            const count = items.length;
            let w = 0;
            for (let i = 0; i < count; ++i) {
                const c = items[i];
                if (c.naturalWidth !== undefined)
                    w = Math.max(w, c.naturalWidth);
            }
            return w;
        }

        Repeater {
            model: blockModel
            delegate: Item {
                id: block
                required property int index
                required property int kind
                required property int headingLevel
                required property int listDepth
                required property string listMarker
                required property int task
                required property int quoteDepth
                required property string footnoteLabel
                required property bool inFootnote
                required property string code
                required property string language
                required property list<markdownTableCell> cells
                required property int columns

                readonly property real indent: listDepth * root.sheet.listIndent + quoteDepth * 16
                // Each kind's piece is as wide as its content (a code card at least 320).
                readonly property real naturalWidth: !loader.item ? 0
                    : indent + (kind === MarkdownBlockModel.Code ? Math.max(320, loader.item.implicitWidth) : loader.item.implicitWidth)

                width: column.width
                height: loader.item ? loader.item.implicitHeight : 0

                // Quote bars, one per level.
                Repeater {
                    model: block.quoteDepth
                    Rectangle {
                        required property int index
                        x: block.listDepth * root.sheet.listIndent + index * 16
                        width: 3
                        height: block.height
                        radius: 1.5
                        color: root.sheet.quoteBarColor
                    }
                }

                BoundLoader {
                    id: loader
                    x: block.indent
                    width: block.width - block.indent
                    sourceComponent: block.kind === MarkdownBlockModel.Code ? codeComponent
                                   : block.kind === MarkdownBlockModel.Table ? tableComponent
                                   : block.kind === MarkdownBlockModel.Rule ? ruleComponent
                                   : textComponent
                }

                Component {
                    id: textComponent
                    Item {
                        id: textBlock
                        readonly property bool hasMarker: block.listMarker.length > 0 || block.task !== MarkdownBlockModel.NoTask
                                                          || block.footnoteLabel.length > 0
                        readonly property real markerWidth: block.listDepth > 0 || block.footnoteLabel.length > 0 ? root.sheet.listIndent : 0
                        // The text's own width, measured on its plain text by the writer: asking the
                        // rich-text editor for its implicit width would lay the whole block out twice on
                        // every change (a streamed piece). A text that cannot fit on one line at even the
                        // narrowest letters takes all the room there is, unmeasured; so does one measured
                        // wider than that room. The margin covers bold and code, which run wider than the
                        // plain text. Nothing here reads the edit's layout: the widget's width follows
                        // this width, and the layout follows the widget's width.
                        readonly property bool longText: writer.plainLength * text.font.pixelSize * 0.25 > root.maximumWidth
                        readonly property bool surelyWide: longText
                                                           || Math.ceil(writer.plainWidth * 1.06) + 4 >= root.maximumWidth - markerWidth
                        implicitWidth: markerWidth + 2
                            + (surelyWide ? root.maximumWidth : Math.ceil(writer.plainWidth * 1.06) + 4)
                        implicitHeight: text.implicitHeight

                        Row {
                            id: marker
                            width: parent.markerWidth
                            spacing: 2
                            Text {
                                textFormat: Text.PlainText
                                visible: block.task === MarkdownBlockModel.NoTask && (block.listMarker.length > 0 || block.footnoteLabel.length > 0)
                                text: block.footnoteLabel.length > 0 ? block.footnoteLabel + "." : block.listMarker
                                color: root.sheet.mutedColor
                                font.pixelSize: block.footnoteLabel.length > 0 ? 13 : root.sheet.paragraph.pixelSize
                                lineHeight: root.sheet.paragraph.lineHeight
                            }
                            Icon {
                                objectName: "taskBox"
                                visible: block.task !== MarkdownBlockModel.NoTask
                                name: block.task === MarkdownBlockModel.DoneTask ? "check_box" : "check_box_outline_blank"
                                size: 18
                                color: block.task === MarkdownBlockModel.DoneTask ? AppTheme.colors.primary : root.sheet.mutedColor
                                y: 3
                            }
                        }

                        TextEdit {
                            id: text
                            objectName: "blockText"
                            x: parent.markerWidth
                            width: parent.width - parent.markerWidth
                            readOnly: true
                            selectByMouse: root.selectable
                            persistentSelection: false
                            textFormat: TextEdit.RichText
                            wrapMode: TextEdit.Wrap
                            // The text comes from the writer below, once this edit is complete.
                            property bool complete: false
                            Component.onCompleted: complete = true
                            color: block.inFootnote ? root.sheet.mutedColor : root.textColor
                            selectionColor: AppTheme.alpha(AppTheme.colors.primary, 0.35)
                            selectedTextColor: root.textColor
                            font.pixelSize: block.kind === MarkdownBlockModel.Heading
                                            ? root.sheet.headings[Math.max(0, block.headingLevel - 1)].pixelSize
                                            : (block.inFootnote ? 13 : root.sheet.paragraph.pixelSize)
                            font.weight: block.kind === MarkdownBlockModel.Heading ? root.sheet.headings[Math.max(0, block.headingLevel - 1)].weight : Font.Normal
                            font.italic: block.quoteDepth > 0
                            onLinkActivated: link => root.tapLink(link)
                            HoverHandler { cursorShape: text.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.IBeamCursor }
                        }

                        // The block's text from its row of the model; a growing paragraph only has its
                        // new words appended to the text above.
                        BlockTextWriter {
                            id: writer
                            document: text.complete ? text.textDocument : null
                            styleSheet: root.sheet.css
                            blocks: blockModel
                            row: block.index
                            font: text.font
                            measuring: !textBlock.longText
                        }
                    }
                }

                Component {
                    id: codeComponent
                    CodeBlockWidget {
                        code: block.code
                        language: block.language
                        onSnackBarRequested: (text, isError, durationMs) => root.snackBarRequested(text, isError, durationMs)
                    }
                }

                Component {
                    id: ruleComponent
                    Item {
                        implicitHeight: 9
                        Rectangle { y: 4; width: parent.width; height: 1; color: root.sheet.ruleColor }
                    }
                }

                Component {
                    id: tableComponent
                    Flickable {
                        id: tableFlick
                        implicitWidth: grid.implicitWidth
                        implicitHeight: grid.implicitHeight
                        contentWidth: grid.implicitWidth
                        contentHeight: grid.implicitHeight
                        flickableDirection: Flickable.HorizontalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        interactive: contentWidth > width
                        clip: true
                        // Columns stay in the order they were written in.
                        LayoutMirroring.enabled: false
                        LayoutMirroring.childrenInherit: true

                        Rectangle {
                            width: grid.implicitWidth
                            height: grid.implicitHeight
                            color: "transparent"
                            border.color: root.sheet.tableBorderColor
                            border.width: 1
                        }

                        GridLayout {
                            id: grid
                            columns: block.columns
                            rowSpacing: 0
                            columnSpacing: 0
                            Repeater {
                                model: block.cells
                                Rectangle {
                                    id: cell
                                    required property markdownTableCell modelData
                                    Layout.fillWidth: true
                                    Layout.fillHeight: true
                                    Layout.preferredWidth: Math.min(cellText.implicitWidth, 320) + 24
                                    implicitHeight: cellText.implicitHeight + 16
                                    color: modelData.header ? root.sheet.tableHeadColor : "transparent"
                                    border.color: root.sheet.tableBorderColor
                                    border.width: 0.5
                                    TextEdit {
                                        id: cellText
                                        x: 12
                                        y: 8
                                        width: parent.width - 24
                                        readOnly: true
                                        selectByMouse: root.selectable
                                        textFormat: TextEdit.RichText
                                        wrapMode: TextEdit.Wrap
                                        text: root.sheet.styled(cell.modelData.html)
                                        color: root.textColor
                                        font.pixelSize: root.sheet.paragraph.pixelSize - 1
                                        font.weight: cell.modelData.header ? Font.Bold : Font.Normal
                                        horizontalAlignment: cell.modelData.horizontalAlignment
                                        onLinkActivated: link => root.tapLink(link)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
