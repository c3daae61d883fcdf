pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui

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

    signal startDateChanged2(date value)
    signal endDateChanged2(date value)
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
        leftPadding: 40
        rightPadding: shown.length > 0 ? 40 : 12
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
                calendar.openFor("start", picker.isSet(picker.startDate) ? picker.startDate : now,
                                 new Date(now.getFullYear() - 10, 0, 1),
                                 picker.isSet(picker.endDate) ? picker.endDate : new Date(now.getFullYear() + 10, 0, 1));
            }
        }
        DateField {
            objectName: "endDateField"
            label: "End Date"
            shown: picker.endLabel
            onClear: picker.endCleared()
            onPick: {
                const now = new Date();
                calendar.openFor("end", picker.isSet(picker.endDate) ? picker.endDate : now,
                                 picker.isSet(picker.startDate) ? picker.startDate : new Date(now.getFullYear() - 10, 0, 1),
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

    function isSet(value: date): bool {
        return !isNaN(value.getTime());
    }

    DatePickerPopup {
        id: calendar
        onPicked: (which, day) => {
            if (which === "start")
                picker.startDateChanged2(day);
            else
                picker.endDateChanged2(day);
        }
    }
}
