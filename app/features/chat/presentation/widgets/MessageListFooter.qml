pragma ComponentBehavior: Bound
import QtQuick
import Zarn.Ui
import Zarn.Chat

// The end of a MessageListView: the summary placeholder while a summary is generated.
Item {
    id: footer

    readonly property MessageListView list: ListView.view as MessageListView

    width: list ? list.width : 0
    height: summaryLoader.item ? summaryLoader.item.implicitHeight : 0

    BoundLoader {
        id: summaryLoader
        objectName: "summaryLoading"
        width: parent.width
        active: !!footer.list && footer.list.isGeneratingSummary
        sourceComponent: SummaryLoadingBubble { maximumWidth: footer.width * 0.85 }
    }
}
