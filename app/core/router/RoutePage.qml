import QtQuick
import Zarn.Ui

// The base of a routed page: the router hands it the path parameter "id" (`argument`, as text) and
// the router state of its route (`routerState`: fullLocation, path, matchedLocation,
// pathParameters, pageKey, name).
Rectangle {
    property string argument
    property routerState routerState

    color: AppTheme.colors.surface
}
