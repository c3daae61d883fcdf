import QtQuick
import QtQuick.Layouts
import Zarn.Ui

// A rounded card of a settings page; its children stack in a column.
Rectangle {
    id: card

    default property alias content: column.data
    property real padding: 16

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 2 * padding
    radius: 12
    color: AppTheme.colors.surfaceContainerLow
    border.color: AppTheme.colors.outlineVariant
    border.width: 1

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: card.padding
        spacing: 8
    }
}
