import QtQuick
import QtTest
import Zarn

Item {
    id: root
    width: 800
    height: 600

    TestCase {
        name: "Dialogs"
        when: windowShown

        property var result: "pending"

        function init() { result = "pending" }

        function openConfirmation(destructive) {
            ConfirmationDialog.show(root, "Delete server", "This cannot be undone.", "Delete", destructive, "")
                .then(function(value) { result = value; });
            const dialog = ConfirmationDialog.lastDialog;
            tryCompare(dialog, "opened", true);
            return dialog;
        }

        function test_confirmGivesTrue() {
            const dialog = openConfirmation(false);
            mouseClick(findChild(dialog.contentItem, "confirmAction"));
            tryCompare(this, "result", true);
        }

        function test_cancelGivesFalse() {
            const dialog = openConfirmation(false);
            const cancel = findChild(dialog.contentItem, "cancelAction");
            compare(cancel.text, "Cancel");
            mouseClick(cancel);
            tryCompare(this, "result", false);
        }

        function test_dismissGivesNothing_data() {
            return [{ tag: "escape", escape: true }, { tag: "press outside", escape: false }];
        }
        function test_dismissGivesNothing(data) {
            const dialog = openConfirmation(false);
            if (data.escape)
                keyClick(Qt.Key_Escape);
            else
                mouseClick(root, 5, 5);
            tryVerify(function() { return result !== "pending"; });
            compare(result, undefined);
        }

        function test_destructiveConfirmUsesErrorColour() {
            const dialog = openConfirmation(true);
            compare(findChild(dialog.contentItem, "confirmAction").textColor, AppTheme.colors.error);
            keyClick(Qt.Key_Escape);
            tryVerify(function() { return result !== "pending"; });
        }

        function test_errorDialogResolvesOnOk() {
            let closed = false;
            ErrorDialog.show(root, "Network unreachable").then(function() { closed = true; });
            const dialog = ErrorDialog.lastDialog;
            tryCompare(dialog, "opened", true);
            compare(dialog.title, "Error");
            const ok = findChild(dialog.contentItem, "okAction");
            compare(ok.text, "OK");
            mouseClick(ok);
            tryVerify(function() { return closed; });
        }
    }
}
