pragma ComponentBehavior: Bound
import QtQuick
import Zarn.Ui
import Zarn.Chat

// One row of a MessageListView: the message's bubble, or the summary's.
Item {
    id: row
    required property int index
    // The row's message, updated in place by the model: a streamed piece reaches the bubble's
    // Markdown from C++, without a copy of the whole text in the script engine. The view (and, once
    // the row is gone, the message) turns null while a released row is torn down, before the loader
    // lets its bubble go: the bubble's bindings read both null-safe.
    required property MessageEntry message

    readonly property MessageListView view: ListView.view as MessageListView
    readonly property Item bubble: loader.item
    width: view ? view.width : 0
    height: loader.item ? loader.item.implicitHeight : 0

    BoundLoader {
        id: loader
        width: parent.width
        active: !!row.view && !!row.message
        sourceComponent: row.message?.role === "summary" ? summaryComponent : messageComponent
    }

    Component {
        id: messageComponent
        ModernMessageBubble {
            objectName: "messageBubble"
            message: row.message
            index: row.view?.entranceIndex(row.index) ?? 0
            readOut: row.view?.readOut ?? null
            debugMode: row.view?.debugMode ?? false
            maximumWidth: (row.view?.width ?? 0) * 0.8
            skipEntrance: row.view?.enteredIds[row.message?.messageId] === true
            onEntranceStarted: if (row.view && row.message) row.view.enteredIds[row.message.messageId] = true
            onSnackBarRequested: (text, isError, durationMs) => row.view?.showSnackBar(text, isError, durationMs)
        }
    }
    Component {
        id: summaryComponent
        SummaryMessageBubble {
            objectName: "summaryBubble"
            messageId: row.message?.messageId ?? ""
            content: row.message?.content ?? ""
            timestamp: row.message?.timestamp ?? new Date(NaN)
            readOut: row.view?.readOut ?? null
            maximumWidth: (row.view?.width ?? 0) * 0.85
            skipEntrance: row.view?.enteredIds[row.message?.messageId] === true
            Component.onCompleted: if (row.view && row.message) row.view.enteredIds[row.message.messageId] = true
            onSnackBarRequested: (text, isError, durationMs) => row.view?.showSnackBar(text, isError, durationMs)
        }
    }
}
