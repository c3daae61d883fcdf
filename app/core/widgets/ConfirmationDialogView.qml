import QtQuick
import Zarn.Ui

// The dialog that ConfirmationDialog.show opens. `decided` carries true (confirm) or false
// ("Cancel"); a dialog closed otherwise decides nothing.
AlertDialogView {
    id: dialog

    property string confirmLabel
    property bool isDestructive: false
    property string cancelLabel: "Cancel"
    property var result: undefined

    signal decided(var result)

    DialogAction {
        objectName: "cancelAction"
        text: dialog.cancelLabel
        onClicked: { dialog.result = false; dialog.close() }
    }
    DialogAction {
        objectName: "confirmAction"
        text: dialog.confirmLabel
        textColor: dialog.isDestructive ? AppTheme.colors.error : AppTheme.colors.primary
        onClicked: { dialog.result = true; dialog.close() }
    }

    onClosed: decided(result)
}
