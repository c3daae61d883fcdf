pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Zarn.Ui
import Zarn.Team

// The employee dropdown of the project and task forms: "None", then every employee. It first shows the
// preselected employee (`selectedEmployeeId`, else the first with `selectedUserId`), then the user's
// choice; `changed` carries the chosen employee's id, "" for "None".
Item {
    id: selector

    property string selectedEmployeeId
    property string selectedUserId
    property string label

    signal changed(string employeeId)

    implicitWidth: 320
    implicitHeight: EmployeesProvider.loading ? progress.implicitHeight : EmployeesProvider.hasError ? error.implicitHeight : box.implicitHeight + caption.height

    EmployeeSelection {
        id: selection
        source: EmployeesProvider
        selectedEmployeeId: selector.selectedEmployeeId
        selectedUserId: selector.selectedUserId
        onChosen: (employeeId) => selector.changed(employeeId)
        // The preselection holds until the user chooses; a fresh list shows it again.
        onModelReset: box.currentIndex = selection.preselectedIndex
    }

    ProgressBar {
        id: progress
        objectName: "loading"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: EmployeesProvider.loading
        indeterminate: true
    }
    Text {
        id: error
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        objectName: "error"
        anchors.left: parent.left
        anchors.right: parent.right
        wrapMode: Text.Wrap
        visible: EmployeesProvider.hasError
        text: "Error loading employees: " + EmployeesProvider.errorMessage
        color: AppTheme.colors.error
        font.pixelSize: 13
    }
    Text {
        id: caption
        textFormat: Text.PlainText
        objectName: "label"
        visible: box.visible
        text: selector.label
        color: AppTheme.colors.onSurfaceVariant
        font.pixelSize: 12
    }
    ComboBox {
        id: box
        objectName: "employeeBox"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: caption.bottom
        anchors.topMargin: 4
        visible: !EmployeesProvider.loading && !EmployeesProvider.hasError
        model: selection
        textRole: "fullName"
        valueRole: "employeeId"
        Component.onCompleted: currentIndex = selection.preselectedIndex
        onActivated: (index) => selection.choose(index)
        delegate: ItemDelegate {
            id: option
            required property int index
            required property string fullName
            required property string initials
            required property url avatarSource
            required property bool isNone

            objectName: "option_" + index
            width: ListView.view.width
            highlighted: box.highlightedIndex === index
            contentItem: Row {
                spacing: 10
                EmployeeAvatar {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !option.isNone
                    size: 24
                    source: option.avatarSource
                    initials: option.initials
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: option.fullName
                    color: AppTheme.colors.onSurface
                    font.pixelSize: 14
                }
            }
        }
    }
}
