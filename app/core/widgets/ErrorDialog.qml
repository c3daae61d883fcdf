pragma Singleton
import QtQuick
import Zarn

// ErrorDialog.show(context, message) opens the error dialog; the promise resolves when it closes.
QtObject {
    readonly property Component view: Component { ErrorDialogView {} }

    property var lastDialog: null

    function show(context, message) {
        const dialog = view.createObject(context, { message: message });
        lastDialog = dialog;
        return new Promise(function(resolve) {
            dialog.done.connect(function() {
                resolve();
                dialog.destroy();
            });
            dialog.open();
        });
    }
}
