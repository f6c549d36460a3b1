pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// A reschedule's block: its pill, the original and new times while it waits, and its warnings.
Column {
    id: info
    property var row: ({})
    property string pillLabel
    visible: info.row.reschedule === true
    spacing: Ui.h(4)
    topPadding: Ui.h(4)

    RequestPill { iconName: "refresh"; label: info.pillLabel; tone: Theme.accent }
    Text {
        objectName: "requestRescheduleDiff"
        width: parent.width
        visible: text.length > 0
        text: info.row.diff !== undefined ? info.row.diff : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.primaryText
        font: Theme.font("bodyStrong", Ui.sx)
    }
    Repeater {
        model: info.row.warnings !== undefined ? info.row.warnings : []
        delegate: Row {
            id: warning
            required property string modelData
            width: info.width
            spacing: Ui.w(4)
            AppIcon { name: "warning"; color: Theme.warning; size: Ui.r(14) }
            Text {
                width: warning.width - Ui.r(14) - Ui.w(4)
                text: warning.modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.warning
                font: Theme.font("caption", Ui.sx)
            }
        }
    }
}
