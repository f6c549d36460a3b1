import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The one-time offer after a first sign-in on this device: "Maybe later" answers false, "Start
// tour" true. A tap outside does not close it.
KitDialog {
    id: dialog
    objectName: "welcomeTourDialog"
    dismissible: false
    title: Loc.tr3("Welcome! Want a quick tour?", "歡迎！想快速導覽一下嗎？", "欢迎！想快速导览一下吗？")
    panelWidth: Math.min(Ui.w(460), 460 * Ui.sr)

    Text {
        objectName: "welcomeTourMessage"
        width: parent.width
        text: Loc.tr3("Spend 2 minutes seeing how to serve a customer, from check-in to checkout. You can replay it anytime from the Help button.",
                      "花 2 分鐘看看如何服務一位顧客，從報到到結帳。之後隨時可從「說明」按鈕重新觀看。",
                      "花 2 分钟看看如何服务一位顾客，从报到到结账。之后随时可从“帮助”按钮重新观看。")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        KitButton {
            objectName: "welcomeTourLater"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: Loc.tr3("Maybe later", "稍後再說", "稍后再说")
            onClicked: dialog.answer(false)
        }
        KitButton {
            objectName: "welcomeTourStart"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            filled: true
            text: Loc.tr3("Start tour", "開始導覽", "开始导览")
            onClicked: dialog.answer(true)
        }
    }
}
