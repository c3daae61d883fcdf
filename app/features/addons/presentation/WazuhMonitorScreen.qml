import QtQuick
import Zarn

// The security monitor ("/addons/wazuh").
PlaceholderScreen {
    title: "Wazuh Monitor"
    showBack: true
    backLocation: "/addons"
}
