pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Team
import Zarn.Projects

// The new-task form: title, description, assignee, priority, status, due date and estimated hours,
// then "Cancel" and "Create Task". Its values live in `form`, made with the widget; the fields are
// filled from it once, when the widget is made.
ColumnLayout {
    id: widget

    required property TaskForm form

    signal cancelled()

    objectName: "taskForm"
    spacing: 14

    Component.onCompleted: {
        titleField.text = form.title;
        descriptionField.text = form.description;
        hoursField.text = form.estimatedHoursText;
    }

    ColumnLayout {
        spacing: 2
        Text {
            textFormat: Text.PlainText
            text: "Create New Task"
            color: AppTheme.colors.onSurface
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Text {
            textFormat: Text.PlainText
            text: "Add a task to track execution"
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: 13
        }
    }

    LabeledField {
        objectName: "titleFrame"
        Layout.fillWidth: true
        label: "Task Title *"
        errorText: widget.form.titleError
        TextField {
            id: titleField
            objectName: "taskTitleField"
            horizontalAlignment: TextInput.AlignLeft
            width: parent.width
            placeholderText: "Enter task title"
            onTextEdited: widget.form.setTitle(text)
        }
    }

    LabeledField {
        objectName: "descriptionFrame"
        Layout.fillWidth: true
        label: "Description"
        errorText: widget.form.descriptionError
        TextArea {
            id: descriptionField
            objectName: "taskDescriptionField"
            horizontalAlignment: TextEdit.AlignLeft
            width: parent.width
            textFormat: TextEdit.PlainText
            placeholderText: "Enter task description"
            wrapMode: TextEdit.Wrap
            // Three lines high.
            implicitHeight: Math.max(contentHeight, font.pixelSize * 3 * 1.4) + topPadding + bottomPadding
            onTextChanged: if (activeFocus) widget.form.setDescription(text)
        }
    }

    EmployeeLookup {
        id: chosenEmployee
        source: EmployeesProvider
    }
    EmployeeSelector {
        objectName: "taskAssignee"
        Layout.fillWidth: true
        label: "Assignee"
        selectedUserId: widget.form.assigneeId
        onChanged: (employeeId) => {
            chosenEmployee.key = employeeId;
            widget.form.chooseAssignee(employeeId, chosenEmployee.userId);
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        LabeledField {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: "Priority"
            PlainComboBox {
                objectName: "taskPriority"
                width: parent.width
                model: widget.form.priorities
                currentIndex: widget.form.priorityIndex
                onActivated: (index) => widget.form.setPriority(widget.form.priorities[index])
            }
        }
        LabeledField {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: "Status"
            PlainComboBox {
                objectName: "taskStatus"
                width: parent.width
                model: widget.form.statuses
                currentIndex: widget.form.statusIndex
                onActivated: (index) => widget.form.setStatus(widget.form.statuses[index])
            }
        }
    }

    LabeledField {
        Layout.fillWidth: true
        label: "Due Date"
        DueDateField {
            objectName: "taskDueDate"
            width: parent.width
            form: widget.form
        }
    }

    LabeledField {
        objectName: "hoursFrame"
        Layout.fillWidth: true
        label: "Estimated Hours"
        errorText: widget.form.estimatedHoursError
        TextField {
            id: hoursField
            objectName: "taskHoursField"
            horizontalAlignment: TextInput.AlignLeft
            width: parent.width
            placeholderText: "Enter estimated hours"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onTextEdited: widget.form.setEstimatedHoursText(text)
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 12
        SecondaryButton {
            objectName: "taskCancel"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: "Cancel"
            onActivated: widget.cancelled()
        }
        PrimaryButton {
            objectName: "taskCreate"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: "Create Task"
            loading: widget.form.creating
            onActivated: widget.form.submit()
        }
    }
}
