import QtQuick

// The home screen's slot for update news. The platform's updater shows its own windows, so the
// banner stays an empty box of no size whatever the update state is.
Item {
    implicitWidth: 0
    implicitHeight: 0
    visible: false
}
