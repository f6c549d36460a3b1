import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A field with its label above in small semi-bold muted letters, and the gap below the whole. A
// required field's label ends in " *" in the red accent.
ColumnLayout {
    id: labelled
    property string label
    property bool required: false
    property real gap: 14
    // Under the field (a price's note).
    property string note
    default property alias field: slot.data

    Layout.fillWidth: true
    Layout.bottomMargin: Ui.h(gap)
    spacing: Ui.h(6)
    Row {
        Layout.fillWidth: true
        Text {
            objectName: "formFieldLabel"
            width: Math.max(0, Math.min(implicitWidth, parent.width - star.width))
            text: labelled.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.mutedText
            font: Theme.font("labelStrong", Ui.sx)
        }
        Text {
            id: star
            objectName: "formFieldRequired"
            visible: labelled.required
            text: " *"
            textFormat: Text.PlainText
            color: Theme.error
            font: Theme.font("labelStrong", Ui.sx)
        }
    }
    ColumnLayout {
        id: slot
        Layout.fillWidth: true
        spacing: 0
    }
    Text {
        objectName: "formFieldNote"
        Layout.fillWidth: true
        visible: labelled.note.length > 0
        text: labelled.note
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }
}
