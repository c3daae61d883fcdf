pragma ComponentBehavior: Bound

import QtQuick
import Zarn.Ui
import Zarn.McpManagement

// The inputs the configuration declares (API keys, tokens), each with its own field; values go to
// the secure store, never into the configuration text.
SectionCard {
    id: card

    required property SecureInputListModel inputs

    objectName: "secure_inputs_card"
    iconName: "key"
    title: "Secure Inputs"

    Text {
        objectName: "secure_inputs_empty"
        horizontalAlignment: Text.AlignLeft
        visible: card.inputs.count === 0
        width: parent.width
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: card.inputs.emptyText
        color: AppTheme.colors.onSurfaceVariant
    }

    Repeater {
        model: card.inputs
        delegate: EnhancedInputField {
            id: row
            width: parent ? parent.width : 0
            onTextEdited: text => card.inputs.edit(row.inputId, text)
            onSaveRequested: card.inputs.save(row.inputId)
        }
    }
}
