pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The question before a save that closes days with booked appointments: how many, the first
// eight, and how many more; "Go back" answers false, "Save anyway" true. A tap outside does not
// close it.
KitDialog {
    id: dialog
    objectName: "holidayConflictDialog"
    property string message
    property var lines: []
    property string more
    dismissible: false
    title: Loc.tr3("Appointments on a closed day", "休息日已有預約", "休息日已有预约")
    panelWidth: Math.min(Ui.w(420), 420 * Ui.sr)

    Text {
        objectName: "holidayConflictMessage"
        width: parent.width
        text: dialog.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Column {
        id: lineColumn
        width: parent.width
        spacing: Ui.h(Theme.space2xs)
        Repeater {
            model: dialog.lines
            delegate: Text {
                required property string modelData
                objectName: "holidayConflictLine"
                width: lineColumn.width
                text: modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.text
                font: Theme.font("bodyCompact", Ui.sx)
            }
        }
        Text {
            objectName: "holidayConflictMore"
            visible: dialog.more.length > 0
            width: parent.width
            text: dialog.more
            textFormat: Text.PlainText
            color: Theme.mutedText
            font: Theme.font("bodyCompact", Ui.sx)
        }
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        KitButton {
            objectName: "holiday-conflict-back"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: Loc.tr3("Go back", "返回修改", "返回修改")
            onClicked: dialog.answer(false)
        }
        KitButton {
            objectName: "holiday-conflict-save"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            filled: true
            text: Loc.tr3("Save anyway", "仍要儲存", "仍要保存")
            onClicked: dialog.answer(true)
        }
    }
}
