import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A staff member's online booking deposit mark: the switch, the note on the store's rule, the note
// that deposits are off for the store (the values stay), and the refusal of the last save.
FormCard {
    id: card
    property bool marked: false
    property bool depositsOff: false
    property string scopeNote
    property string errorText
    signal markChanged(bool value)
    title: Loc.tr3("Online booking deposit", "線上預約訂金", "线上预约订金")
    iconName: "money"

    Text {
        objectName: "staffDepositOffNote"
        visible: card.depositsOff
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: Loc.tr3("Deposits are switched off for the store. The values below are kept; clear them if you no longer want them.",
                      "店家已關閉訂金。以下設定會保留；若不再需要請自行清除。", "店家已关闭订金。以下设置会保留；若不再需要请自行清除。")
        textFormat: Text.PlainText
        color: Theme.warning
        font: Theme.font("bodyMedium", Ui.sx)
    }
    RowLayout {
        Layout.fillWidth: true
        Text {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: Loc.tr3("Bookings with this staff member require a deposit", "預約此員工需支付訂金", "预约此员工需支付订金")
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("bodyMedium", Ui.sx)
        }
        KitSwitch {
            objectName: "depositStaffSwitch"
            checked: card.marked
            onToggled: (value) => card.markChanged(value)
        }
    }
    Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: card.scopeNote
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Text {
        objectName: "staffDepositError"
        visible: card.errorText !== ""
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: card.errorText
        textFormat: Text.PlainText
        color: Theme.error
        font: Theme.font("bodyMedium", Ui.sx)
    }
}
