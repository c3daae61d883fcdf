pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Zarn.Ui
import Zarn.Marketplace

// The catalogue: a search field (Enter searches) and the packages as a grid of cards.
Item {
    id: tab

    signal packageTapped(string packageId)

    PackageListHolder {
        id: list
    }

    TextField {
        id: search
        objectName: "searchField"
        horizontalAlignment: TextInput.AlignLeft
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        placeholderText: "Search MCP servers..."
        // The icon stands at the start: on the right in a right-to-left layout.
        leftPadding: LayoutMirroring.enabled ? 0 : 44
        rightPadding: LayoutMirroring.enabled ? 44 : 0
        text: MarketplaceProvider.searchQuery
        onAccepted: MarketplaceProvider.setSearchQuery(text)
        Icon {
            name: "search"
            size: 22
            color: AppTheme.colors.onSurfaceVariant
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Item {
        id: body
        anchors.top: search.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.topMargin: 8

        Spinner {
            objectName: "packagesLoading"
            visible: list.status === PackageListHolder.Loading
            anchors.centerIn: parent
            size: 36
            color: AppTheme.colors.primary
        }
        Text {
            objectName: "packagesError"
            visible: list.status === PackageListHolder.Error
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 32)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            text: "Error: " + list.errorText
            color: AppTheme.colors.error
        }
        Text {
            objectName: "noPackages"
            visible: list.status === PackageListHolder.Data && list.count === 0
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: "No packages found"
            color: AppTheme.colors.onSurfaceVariant
        }
        GridView {
            id: grid
            objectName: "packageGrid"
            visible: list.status === PackageListHolder.Data && list.count > 0
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            clip: true
            // Cells at most 400 wide (card plus its 16 of spacing), 1.5 times as wide as high.
            readonly property int columns: Math.max(1, Math.ceil(width / 416))
            cellWidth: width / columns
            cellHeight: (cellWidth - 16) / 1.5 + 16
            model: list.packages
            delegate: Item {
                id: cell
                required property string packageId
                required property string name
                required property string description
                required property string version
                required property string author
                required property string iconUrl
                required property bool isVerified
                required property string downloadCount
                required property string ratingText
                width: grid.cellWidth
                height: grid.cellHeight
                PackageCard {
                    objectName: "package_" + cell.packageId
                    anchors.fill: parent
                    anchors.margins: 8
                    name: cell.name
                    description: cell.description
                    version: cell.version
                    author: cell.author
                    iconUrl: cell.iconUrl
                    isVerified: cell.isVerified
                    downloadCount: cell.downloadCount
                    ratingText: cell.ratingText
                    onTapped: tab.packageTapped(cell.packageId)
                }
            }
        }
    }
}
