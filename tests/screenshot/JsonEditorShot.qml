import QtQuick
import QtQuick.Controls
import Zarn

// The JSON editor as the configuration card places it, for the screenshot test.
ApplicationWindow {
    id: window
    width: 820
    height: 640
    visible: true
    color: AppTheme.colors.surface

    property string lastChange
    property int changes: 0

    EnhancedJsonEditor {
        id: editor
        objectName: "jsonEditor"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        labelText: "Configuration JSON"
        hintText: "Enter server configuration JSON"
        minLines: 6
        maxLines: 15
        initialJson: '{\n  "servers": {\n    "files": {\n      "command": "npx",\n      "args": ["-y", "files-server", "/tmp"]\n    },\n    "remote": {\n      "url": "http://localhost:8080/mcp"\n    }\n  },\n  "inputs": [\n    { "id": "api_key", "type": "promptString", "password": true }\n  ],\n  "debug": false\n}'
        validator: function (text) {
            const value = JSON.parse(text);
            return value !== null && typeof value === "object" && "servers" in value ? "" : "Configuration must have a \"servers\" object";
        }
        templates: [
            JsonTemplate {
                name: "Empty configuration"
                description: "No servers"
                icon: "add"
                json: '{\n  "servers": {}\n}'
            },
            JsonTemplate {
                name: "HTTP server"
                description: "One server reached over HTTP"
                icon: "http"
                json: '{\n  "servers": {\n    "web": { "url": "http://localhost:3000/mcp" }\n  }\n}'
            }
        ]
        onJsonChanged: text => { window.lastChange = text; window.changes += 1 }
    }
}
