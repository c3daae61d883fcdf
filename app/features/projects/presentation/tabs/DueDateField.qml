pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Projects

// The due date: a read-only field ("Select a date" or the stored day with its time) that opens a
// day picker from today to a year ahead, and a clear button while a date is set.
Rectangle {
    id: field

    required property TaskForm form

    implicitHeight: 52
    radius: 6
    color: "transparent"
    border.width: 1
    border.color: AppTheme.colors.outline

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 4
        spacing: 10
        Icon {
            name: "calendar_today"
            size: 20
            color: AppTheme.colors.onSurfaceVariant
        }
        Text {
            objectName: "dueDateText"
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: field.form.dueDateText
            color: field.form.hasDueDate ? AppTheme.colors.onSurface : AppTheme.colors.onSurfaceVariant
            font.pixelSize: 15
        }
        IconButton {
            objectName: "dueDateClear"
            visible: field.form.hasDueDate
            iconName: "clear"
            toolTipAllowed: false
            z: 1
            onClicked: field.form.clearDueDate()
        }
    }
    TapHandler {
        objectName: "dueDateTap"
        onTapped: picker.openAt(field.form.pickerYear, field.form.pickerMonth)
    }

    Popup {
        id: picker
        objectName: "datePicker"

        property int year
        property int month  // 0-11, as the month grid counts

        function openAt(year: int, month: int): void {
            picker.year = year;
            picker.month = month;
            picker.open();
        }
        function shift(months: int): void {
            const total = picker.year * 12 + picker.month + months;
            picker.year = Math.floor(total / 12);
            picker.month = total % 12;
        }

        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 16
        background: Rectangle {
            radius: 16
            color: AppTheme.colors.surfaceContainerHigh
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                IconButton {
                    objectName: "previousMonth"
                    iconName: "chevron_left"
                    toolTipAllowed: false
                    onClicked: picker.shift(-1)
                }
                Text {
                    objectName: "pickerMonth"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    text: Qt.locale("en_US").standaloneMonthName(picker.month) + " " + picker.year
                    color: AppTheme.colors.onSurface
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                IconButton {
                    objectName: "nextMonth"
                    iconName: "chevron_right"
                    toolTipAllowed: false
                    onClicked: picker.shift(1)
                }
            }
            Grid {
                id: grid
                Layout.alignment: Qt.AlignHCenter
                columns: 7
                Repeater {
                    model: ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"]
                    Text {
                        required property string modelData
                        width: 42
                        height: 28
                        horizontalAlignment: Text.AlignHCenter
                        textFormat: Text.PlainText
                        text: modelData
                        color: AppTheme.colors.onSurfaceVariant
                        font.pixelSize: 12
                    }
                }
                Repeater {
                    model: field.form.monthCells(picker.year, picker.month)
                    Rectangle {
                        id: cell
                        required property projectCalendarCell modelData
                        readonly property bool inMonth: modelData.inMonth
                        readonly property bool pickable: modelData.pickable
                        objectName: inMonth ? "day_" + modelData.day : ""
                        width: 42
                        height: 38
                        radius: 19
                        color: dayTap.pressed && pickable ? AppTheme.alpha(AppTheme.colors.primary, 0.2) : "transparent"
                        Text {
                            anchors.centerIn: parent
                            visible: cell.inMonth
                            textFormat: Text.PlainText
                            text: String(cell.modelData.day)
                            color: cell.pickable ? AppTheme.colors.onSurface : AppTheme.alpha(AppTheme.colors.onSurface, 0.38)
                            font.pixelSize: 14
                        }
                        TapHandler {
                            id: dayTap
                            enabled: cell.pickable
                            onTapped: {
                                field.form.pickDueDate(cell.modelData.year, cell.modelData.month + 1, cell.modelData.day);
                                picker.close();
                            }
                        }
                    }
                }
            }
            Button {
                objectName: "pickerCancel"
                Layout.alignment: Qt.AlignRight
                text: "Cancel"
                flat: true
                onClicked: picker.close()
            }
        }
    }
}
