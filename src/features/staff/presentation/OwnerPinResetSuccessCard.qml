import QtQuick
import Glimmerpad

// Confirms a new owner PIN and closes itself after three seconds (`done`).
Rectangle {
    id: card
    objectName: "pinResetSuccessCard"
    required property OwnerPinResetSuccessViewModel vm
    signal done()
    width: Ui.w(420)
    height: column.implicitHeight + Ui.h(56)
    radius: Ui.r(20)
    color: Theme.cardSurface
    border.width: 1
    border.color: Theme.cardOutline

    Connections { target: card.vm; function onDone() { card.done() } }
    Component.onCompleted: card.vm.start()

    Column {
        id: column
        anchors.centerIn: parent
        width: parent.width - Ui.w(56)
        spacing: Ui.h(14)
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Ui.r(56); height: width; radius: width / 2
            color: Theme.withAlpha(Theme.success, 0.16)
            AppIcon { anchors.centerIn: parent; name: "check-circle"; size: Ui.r(28); color: Theme.success }
        }
        Text {
            width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap
            text: Loc.tr3("Owner’s PIN has been updated successfully.", "店主 PIN 已成功更新。", "店主 PIN 已成功更新。")
            color: Theme.text; font: Theme.font("dialogTitle", Ui.sx)
        }
        Text {
            width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap
            text: Loc.tr3("You will be redirected to the login screen in a few seconds.", "幾秒後將自動返回登入畫面。", "几秒后将自动返回登录画面。")
            color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx)
        }
    }
}
