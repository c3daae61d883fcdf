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
        decoration: ({
            radius: 12,
            color: button.pressedMark ? AppTheme.alpha(AppTheme.colors.primaryContainer, 0.1) : "transparent",
            gradient: [],
            borderWidth: 1.5,
            borderColor: button.interactive ? AppTheme.colors.outline : AppTheme.alpha(AppTheme.colors.onSurface, 0.12),
            shadows: button.pressedMark ? [{ color: AppTheme.alpha(button.primary, 0.2), offsetX: 0, offsetY: 2, blurRadius: 8 }] : []
        })
    }
}
