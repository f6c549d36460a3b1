import QtQuick
import QtQuick.Controls
import Glimmerpad

// "Trouble logging in?": staff ask the owner; the owner may reset their PIN. `answered(true)` for
// "Reset Owner's PIN"; "Try again" and a tap outside answer false.
Popup {
    id: dialog
    objectName: "pinTroubleDialog"
    signal answered(bool resetChosen)
    property bool replied: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 0
    background: Item {}
    Overlay.modal: Rectangle { color: Theme.scrim }
    onAboutToShow: replied = false
    onClosed: if (!replied) answered(false)

    function reply(value) {
        replied = true
        close()
        answered(value)
    }

    contentItem: Item {
        // A tap beside the card counts as a tap outside.
        MouseArea { anchors.fill: parent; onClicked: dialog.close() }
        PinLoginDialogCard {
            anchors.centerIn: parent
            width: parent.width
            height: Math.min(parent.height, implicitHeight > 0 ? implicitHeight : parent.height)
            PinLoginDialogTitle { text: Loc.tr3("Trouble logging in?", "登入有問題嗎？", "登录有问题吗？") }
            PinLoginDialogBody {
                objectName: "pinTroubleBody"
                text: Loc.tr3("Store Owner: Tap \"Reset Owner's PIN\" below to verify your identity and reset your PIN.",
                              "店主：請點下方的「重設店主 PIN」驗證身分並重設您的 PIN。",
                              "店主：请点下方的「重设店主 PIN」验证身分并重设您的 PIN。")
                      + "\n\n"
                      + Loc.tr3("Staff Members: Please contact your store owner to reset your PIN in the system settings.",
                                "員工：請聯絡店主，由店主在系統設定中重設您的 PIN。",
                                "员工：请联系店主，由店主在系统设置中重设您的 PIN。")
            }
            PinLoginGradientButton {
                objectName: "pinTroubleTryAgain"
                label: Loc.tr3("Try again", "再試一次", "再试一次")
                onTapped: dialog.reply(false)
            }
            PinLoginOutlineButton {
                objectName: "pinTroubleReset"
                label: Loc.tr3("Reset Owner's PIN", "重設店主 PIN", "重设店主 PIN")
                onTapped: dialog.reply(true)
            }
        }
    }
}
