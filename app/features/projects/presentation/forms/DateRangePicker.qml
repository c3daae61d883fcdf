import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui

// (Not a bound component: MonthGrid hands its day cells their data through context properties.)
// Two date fields, "Start Date" and "End Date", each opening a month calendar limited to ten years
// either side of this year (the start no later than the end, the end no earlier than the start), each
// with a clear button once set.
ColumnLayout {
    id: picker

    // Invalid dates stand for "not set".
    property date startDate
    property date endDate
    property string startLabel
    property string endLabel
    property string durationText
    // A date is set exactly when it has a label.
    readonly property bool hasStart: startLabel.length > 0
    readonly property bool hasEnd: endLabel.length > 0

    signal startPicked(date value)
    signal endPicked(date value)
    signal startCleared()
    signal endCleared()

    spacing: 6

    component DateField: TextField {
        id: dateField
        required property string label
        required property string shown
        signal clear()
        signal pick()
        Layout.fillWidth: true
        readOnly: true
        text: shown
        placeholderText: "Select date"
        horizontalAlignment: TextInput.AlignLeft
        // The calendar icon at the start, the clear button at the end, whichever side those are on.
        readonly property real startRoom: 40
        readonly property real endRoom: shown.length > 0 ? 40 : 12
        leftPadding: LayoutMirroring.enabled ? endRoom : startRoom
        rightPadding: LayoutMirroring.enabled ? startRoom : endRoom
        Icon {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            name: "calendar_today"
            size: 18
            color: AppTheme.colors.onSurfaceVariant
        }
        IconButton {
            objectName: "clearDate"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: dateField.shown.length > 0
            iconName: "clear"
            ToolTip.text: "Clear"
            onClicked: dateField.clear()
        }
        TapHandler { onTapped: dateField.pick() }
        Text {
            anchors.bottom: parent.top
            anchors.left: parent.left
            textFormat: Text.PlainText
            text: dateField.label
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: 12
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 14
        spacing: 12
        DateField {
            objectName: "startDateField"
            label: "Start Date"
            shown: picker.startLabel
            onClear: picker.startCleared()
            onPick: {
                const now = new Date();
                calendar.openFor("start", picker.hasStart ? picker.startDate : now,
                                 new Date(now.getFullYear() - 10, 0, 1),
                                 picker.hasEnd ? picker.endDate : new Date(now.getFullYear() + 10, 0, 1));
            }
        }
        DateField {
            objectName: "endDateField"
            label: "End Date"
            shown: picker.endLabel
            onClear: picker.endCleared()
            onPick: {
                const now = new Date();
                calendar.openFor("end", picker.hasEnd ? picker.endDate : now,
                                 picker.hasStart ? picker.startDate : new Date(now.getFullYear() - 10, 0, 1),
                                 new Date(now.getFullYear() + 10, 0, 1));
            }
        }
    }
    Text {
        objectName: "durationLine"
        visible: picker.durationText.length > 0
        textFormat: Text.PlainText
        text: picker.durationText
        color: AppTheme.colors.onSurfaceVariant
        font.pixelSize: 12
    }

    Popup {
        id: calendar
        property string which: "start"
        property date first
        property date last
        property int year: 2025
        property int month: 0

        function openFor(target: string, initial: date, earliest: date, latest: date): void {
            calendar.which = target;
            calendar.first = new Date(earliest.getFullYear(), earliest.getMonth(), earliest.getDate());
            calendar.last = new Date(latest.getFullYear(), latest.getMonth(), latest.getDate());
            calendar.year = initial.getFullYear();
            calendar.month = initial.getMonth();
            calendar.open();
        }
        function step(delta: int): void {
            const d = new Date(calendar.year, calendar.month + delta, 1);
            calendar.year = d.getFullYear();
            calendar.month = d.getMonth();
        }

        objectName: "datePickerPopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 16
        background: Rectangle {
            radius: 16
            color: AppTheme.colors.surfaceContainerHigh
        }

        ColumnLayout {
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                IconButton {
                    iconName: "chevron_left"
                    ToolTip.text: "Previous month"
                    onClicked: calendar.step(-1)
                }
                Text {
                    objectName: "calendarMonth"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    text: Qt.locale("en_US").standaloneMonthName(calendar.month) + " " + calendar.year
                    color: AppTheme.colors.onSurface
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                IconButton {
                    iconName: "chevron_right"
                    ToolTip.text: "Next month"
                    onClicked: calendar.step(1)
                }
            }
            DayOfWeekRow {
                Layout.fillWidth: true
            }
            MonthGrid {
                id: grid
                Layout.fillWidth: true
                Layout.preferredWidth: 280
                month: calendar.month
                year: calendar.year
                delegate: Text {
                    required property var model
                    readonly property bool allowed: model.date >= calendar.first && model.date <= calendar.last
                    objectName: "day_" + model.year + "_" + (model.month + 1) + "_" + model.day
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    opacity: model.month === grid.month ? 1 : 0.35
                    text: model.day
                    color: allowed ? AppTheme.colors.onSurface : AppTheme.colors.outline
                    font.pixelSize: 14
                }
                onClicked: (picked) => {
                    const day = new Date(picked.getFullYear(), picked.getMonth(), picked.getDate());
                    if (day < calendar.first || day > calendar.last)
                        return;
                    if (calendar.which === "start")
                        picker.startPicked(day);
                    else
                        picker.endPicked(day);
                    calendar.close();
                }
            }
            Button {
                Layout.alignment: Qt.AlignRight
                flat: true
                text: "Cancel"
                onClicked: calendar.close()
            }
        }
    }
}
