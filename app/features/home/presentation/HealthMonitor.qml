import QtQuick
import QtQuick.Controls
import Zarn.Ui
import Zarn.Home

// "HEALTH MONITOR": processor, memory and bandwidth tiles over the refreshing machine facts; side by
// side above 600 wide, stacked otherwise.
Column {
    id: monitor

    readonly property bool stacked: width <= 600

    objectName: "healthMonitor"
    spacing: 12

    // The facts refresh while this monitor is shown.
    SystemResourcesWatch {}

    SectionLabel {
        text: "HEALTH MONITOR"
    }

    Spinner {
        objectName: "healthLoading"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: SystemResourcesProvider.view === SystemResourcesProvider.Loading
        size: 32
        color: AppTheme.colors.primary
    }

    EmptyStatePanel {
        objectName: "healthUnavailable"
        width: monitor.width
        visible: SystemResourcesProvider.view === SystemResourcesProvider.Error
        message: "Health data unavailable"
    }

    Grid {
        id: tiles
        objectName: "healthTiles"
        readonly property real tileWidth: monitor.stacked ? monitor.width : (monitor.width - 2 * spacing) / 3
        visible: SystemResourcesProvider.view === SystemResourcesProvider.Data
        columns: monitor.stacked ? 1 : 3
        spacing: 16

        InfoCard {
            objectName: "tileProcessor"
            width: tiles.tileWidth
            label: "PROCESSOR"
            value: SystemResourcesProvider.processor
            iconName: "memory"
            accent: "#6366F1"
        }
        InfoCard {
            objectName: "tileMemory"
            width: tiles.tileWidth
            label: "MEMORY"
            value: SystemResourcesProvider.memoryText
            iconName: "storage"
            accent: "#0EA5E9"
            trailing: RingGauge {
                objectName: "memoryGauge"
                fraction: SystemResourcesProvider.memoryFraction
                color: "#0EA5E9"
            }
        }
        InfoCard {
            objectName: "tileBandwidth"
            width: tiles.tileWidth
            label: "BANDWIDTH"
            value: ConnectionProvider.bandwidthText
            iconName: "network_check"
            accent: "#10B981"
            trailing: IconButton {
                objectName: "speedTestButton"
                iconName: ConnectionProvider.isTesting ? "stop" : "play_arrow"
                iconColor: "#10B981"
                ToolTip.text: "Test Latency & Speed"
                onClicked: ConnectionProvider.startSpeedTest()
            }
        }
    }
}
