pragma Singleton
import QtQuick
import QtQuick.Controls

// ConfirmationDialog.show(context, title, message, confirmLabel, isDestructive, cancelLabel) opens
// the dialog in the window of `context` (a localised screen passes its own "Cancel" text; an empty
// one keeps "Cancel") and
// returns a promise of true (confirmed), false ("Cancel"), or undefined (dismissed with Escape or
// a press outside). Callers act only on true.
QtObject {
    // Loaded by URL: a singleton that named the view's type would form an import cycle.
    readonly property Component view: Qt.createComponent("ConfirmationDialogView.qml")

    // The dialog last opened, for tests.
    property Popup lastDialog: null

    function show(context: Item, title: string, message: string, confirmLabel: string, isDestructive: bool,
                  cancelLabel: string): var {
        const properties = {
            title: title,
            message: message,
            confirmLabel: confirmLabel,
            isDestructive: isDestructive === true
        };
        if (cancelLabel)
            properties.cancelLabel = cancelLabel;
        const dialog = view.createObject(context, properties);
        lastDialog = dialog;
        return new Promise(function(resolve) {
            dialog.decided.connect(function(result) {
                resolve(result);
                dialog.destroy();
            });
            dialog.open();
        });
    }
}
