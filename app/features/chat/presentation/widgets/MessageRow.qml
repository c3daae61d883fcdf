pragma ComponentBehavior: Bound
import QtQuick
import Zarn.Ui
import Zarn.Chat

// One row of a MessageListView: the message's bubble, or the summary's.
Item {
    id: row
    required property int index
    // The row's message, updated in place by the model: a streamed piece reaches the bubble's
    // Markdown from C++, without a copy of the whole text in the script engine.
    required property MessageEntry message

    readonly property MessageListView view: ListView.view as MessageListView
    readonly property Item bubble: loader.item
    width: view ? view.width : 0
    height: loader.item ? loader.item.implicitHeight : 0

    BoundLoader {
        id: loader
        width: parent.width
        active: !!row.view
        sourceComponent: row.message.role === "summary" ? summaryComponent : messageComponent
    }

    Component {
        id: messageComponent
        ModernMessageBubble {
            objectName: "messageBubble"
            message: row.message
            index: row.view.entranceIndex(row.index)
            readOut: row.view.readOut
            debugMode: row.view.debugMode
            maximumWidth: row.view.width * 0.8
            skipEntrance: row.view.enteredIds[row.message.messageId] === true
            onEntranceStarted: row.view.enteredIds[row.message.messageId] = true
            onSnackBarRequested: (text, isError, durationMs) => row.view.showSnackBar(text, isError, durationMs)
        }
    }
    Component {
        id: summaryComponent
        SummaryMessageBubble {
            objectName: "summaryBubble"
            messageId: row.message.messageId
            content: row.message.content
            timestamp: row.message.timestamp
            readOut: row.view.readOut
            maximumWidth: row.view.width * 0.85
            skipEntrance: row.view.enteredIds[row.message.messageId] === true
            Component.onCompleted: row.view.enteredIds[row.message.messageId] = true
            onSnackBarRequested: (text, isError, durationMs) => row.view.showSnackBar(text, isError, durationMs)
        }
    }
}
