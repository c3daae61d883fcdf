pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Zarn.Ui
import Zarn.Projects

// The "Add Task" sheet: up to the window's full height, holding the new-task form of one project.
// The form's values are made when the sheet opens and dropped when it closes. A creation closes the
// sheet (`created`); its failures show inside the sheet, which keeps the values.
Drawer {
    id: sheet

    property string projectId
    property ProjectDetailHolder detail

    signal created()

    objectName: "taskSheet"
    edge: Qt.BottomEdge
    width: Overlay.overlay ? Overlay.overlay.width : 0
    height: Math.min(Overlay.overlay ? Overlay.overlay.height : 0, content.implicitHeight + 56)
    background: Rectangle {
        color: AppTheme.colors.surfaceContainerLow
        radius: 16
    }

    BoundLoader {
        id: content
        anchors.fill: parent
        active: sheet.visible
        sourceComponent: Flickable {
            id: scroller
            readonly property real wanted: inner.implicitHeight
            implicitHeight: inner.implicitHeight + 48
            contentWidth: width
            contentHeight: inner.implicitHeight + 48
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            TaskForm {
                id: taskForm
                projectId: sheet.projectId
                detail: sheet.detail
                onCreated: {
                    sheet.close();
                    sheet.created();
                }
                onFailed: (message) => sheetSnack.show(message, true, 4000)
            }

            TaskFormWidget {
                id: inner
                x: Math.max(24, (scroller.width - width) / 2)
                y: 24
                width: Math.min(scroller.width - 48, 720)
                form: taskForm
                onCancelled: sheet.close()
            }
        }
    }

    SnackBar {
        id: sheetSnack
        objectName: "taskSheetSnack"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
    }
}
