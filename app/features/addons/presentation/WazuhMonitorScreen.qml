import QtQuick
import Zarn.Ui
import Zarn.Addons

// The security monitor ("/addons/wazuh").
PlaceholderScreen {
    title: "Wazuh Monitor"
    showBack: true
    backLocation: "/addons"
}
