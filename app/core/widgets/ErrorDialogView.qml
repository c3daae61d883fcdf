import QtQuick
import QtQuick.Layouts
import Zarn.Ui

// The dialog that ErrorDialog.show opens: an error icon, "Error", the message and "OK".
AlertDialogView {
    id: dialog

    signal done()

    title: "Error"
    titleItem: RowLayout {
        spacing: 8
        Icon {
            name: "error_outline"
            color: AppTheme.colors.error
        }
        Text {
            textFormat: Text.PlainText
            text: dialog.title
            color: AppTheme.colors.onSurface
            font.pixelSize: AppTheme.text.headlineSmall.pixelSize
            font.weight: AppTheme.text.headlineSmall.weight
        }
    }

    DialogAction {
        objectName: "okAction"
        text: "OK"
        onClicked: dialog.close()
    }

    onClosed: done()
}
