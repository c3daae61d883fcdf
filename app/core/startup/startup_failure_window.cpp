#include "startup_failure_window.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace zarn {

QObject* showStartupFailureWindow(QQmlEngine& engine, const QString& text)
{
    // Both ways out close (hide) the window; ending the process is done here when it goes, not through
    // the engine's Qt.exit(), which ends nothing unless something listens to the engine.
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
ApplicationWindow {
    id: window
    required property string message
    title: "ZARN"
    width: 480; height: 200; visible: true
    ColumnLayout {
        anchors.fill: parent; anchors.margins: 24; spacing: 16
        Label {
            text: window.message; textFormat: Text.PlainText; wrapMode: Text.Wrap
            Layout.fillWidth: true; Layout.fillHeight: true
        }
        Button { objectName: "closeButton"; text: "Close"; Layout.alignment: Qt.AlignRight; onClicked: window.close() }
    }
}
)",
                      QUrl());
    QObject* window = component.createWithInitialProperties({{QStringLiteral("message"), text}});
    auto* quickWindow = qobject_cast<QQuickWindow*>(window);
    if (!quickWindow) {
        delete window;
        return nullptr;
    }
    QObject::connect(quickWindow, &QWindow::visibleChanged, QCoreApplication::instance(), [](bool visible) {
        if (visible)
            return;
        // The last window closing would otherwise quit with code 0 right after.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QCoreApplication::exit(1);
    });
    return window;
}

}  // namespace zarn
