import QtQuick
import Zarn.Ui

// The outlined companion of PrimaryButton: transparent, outlined, primary label.
BaseButton {
    id: button

    readonly property color primary: AppTheme.colors.primary

    contentColor: interactive ? primary : AppTheme.alpha(AppTheme.colors.onSurface, 0.38)
    spinnerColor: primary

    DecoratedBox {
        anchors.fill: parent
        z: -1
        decoration: AppTheme.boxDecoration(12,
            button.pressedMark ? AppTheme.alpha(AppTheme.colors.primaryContainer, 0.1) : "transparent",
            button.interactive ? AppTheme.colors.outline : AppTheme.alpha(AppTheme.colors.onSurface, 0.12),
            1.5,
            button.pressedMark ? [AppTheme.boxShadow(AppTheme.alpha(button.primary, 0.2), 0, 2, 8)] : [],
            [])
    }
}
