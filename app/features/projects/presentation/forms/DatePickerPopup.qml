import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui

// A month calendar in a popup: the days between `first` and `last` can be picked. Kept out of bound
// components: MonthGrid hands its day cells their data through context properties.
Popup {
    id: calendar

    signal picked(string which, date day)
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
                    picker.startDateChanged2(day);
                else
                    picker.endDateChanged2(day);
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
