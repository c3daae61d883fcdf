pragma Singleton
import QtQuick
import QtQuick.Controls

// ErrorDialog.show(context, message) opens the error dialog; the promise resolves when it closes.
QtObject {
    // Loaded by URL: a singleton that named the view's type would form an import cycle.
    readonly property Component view: Qt.createComponent("ErrorDialogView.qml")

    property Popup lastDialog: null

    function show(context: Item, message: string): var {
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
