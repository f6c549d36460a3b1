import QtQuick
import QtQuick.Controls
import Glimmerpad

// The privilege dialog: a manager's PIN for a permission ("Manager Required") or the member's own
// PIN after the primary refused their token ("Enter PIN"). A tap outside does not close it; Escape
// cancels as Cancel does.
Popup {
    id: dialog
    objectName: "privilegeDialog"
    property PrivilegeDialogViewModel vm

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    visible: vm !== null && vm.open
    closePolicy: Popup.NoAutoClose
    focus: true
    padding: 0
    background: Item {}
    Overlay.modal: Rectangle { color: Theme.scrimStrong }
    // The touch keyboard closes before the PIN pad shows.
    onAboutToShow: TextEditing.endTextEditing()

    Connections {
        target: dialog.vm
        function onRefused() { AppHaptics.heavyImpact(); shake.restart() }
        function onSelectionClick() { AppHaptics.selectionClick() }
    }

    contentItem: Item {
        implicitWidth: card.width
        implicitHeight: card.height
        focus: true
        Keys.onEscapePressed: if (dialog.vm) dialog.vm.cancel()
        Rectangle {
            // Opaque: no blur draws under the software renderer, and what shows through a translucent
            // card reads across the PIN dots.
            id: card
            objectName: "privilegeDialogCard"
            property real shakeOffset: 0
            x: shakeOffset * width
            width: Ui.w(340)
            height: content.implicitHeight + Ui.h(48)
            radius: Ui.r(24)
            color: Theme.surface
            border.width: 1
            border.color: Theme.sheetOutline
            Column {
                id: content
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(24) }
                anchors.topMargin: Ui.h(24)
                spacing: Ui.h(12)
                Text {
                    objectName: "privilegeDialogTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    text: dialog.vm && dialog.vm.reauthenticate ? Loc.tr3("Enter PIN", "輸入 PIN", "输入 PIN")
                                                               : Loc.tr3("Manager Required", "需要管理員授權", "需要管理员授权")
                    color: Theme.text
                    font: Theme.font("sheetTitle", Ui.sx)
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: dialog.vm && dialog.vm.reauthenticate
                          ? Loc.tr3("Enter your 4-digit PIN to log in", "請輸入 4 位數 PIN 登入", "请输入 4 位数 PIN 登录")
                          : Loc.tr3("Enter a manager or owner PIN to continue", "請輸入管理員或店主的 PIN 碼以繼續",
                                    "请输入管理员或店主的 PIN 码以继续")
                    color: Theme.mutedText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
                PinDotRow {
                    anchors.horizontalCenter: parent.horizontalCenter
                    filledCount: dialog.vm ? dialog.vm.filledCount : 0
                    error: dialog.vm ? dialog.vm.error : false
                }
                Text {
                    objectName: "privilegeDialogError"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: Loc.tr3("Incorrect PIN or insufficient permission.", "PIN 碼錯誤或權限不足。", "PIN 码错误或权限不足。")
                    color: Theme.error
                    font: Theme.font("bodyMedium", Ui.sx)
                    opacity: dialog.vm && dialog.vm.error ? 1 : 0
                    Behavior on opacity { enabled: Theme.animateChanges; NumberAnimation { duration: 220 } }
                }
                Row {
                    // The divider: a line fading in, a dot, a line fading out.
                    width: parent.width
                    height: Ui.r(6)
                    spacing: Ui.w(6)
                    Rectangle {
                        width: (parent.width - Ui.r(6) - 2 * parent.spacing) / 2; height: 1
                        anchors.verticalCenter: parent.verticalCenter
                        gradient: Gradient { orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: Theme.clear }
                            GradientStop { position: 1; color: Theme.accent } }
                    }
                    Rectangle { width: Ui.r(6); height: width; radius: width / 2; color: Theme.accent }
                    Rectangle {
                        width: (parent.width - Ui.r(6) - 2 * parent.spacing) / 2; height: 1
                        anchors.verticalCenter: parent.verticalCenter
                        gradient: Gradient { orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: Theme.accent }
                            GradientStop { position: 1; color: Theme.clear } }
                    }
                }
                Item {
                    width: parent.width
                    height: numpad.implicitHeight
                    PinNumpad {
                        id: numpad
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: !(dialog.vm && dialog.vm.busy)
                        onDigit: d => dialog.vm.digit(d)
                        onBackspace: dialog.vm.backspace()
                        onClear: dialog.vm.clear()
                    }
                    BusyIndicator {
                        objectName: "privilegeDialogBusy"
                        anchors.centerIn: parent
                        visible: dialog.vm !== null && dialog.vm.busy
                        running: visible
                        width: Ui.r(32); height: width
                    }
                }
                KitButton {
                    objectName: "privilegeDialogCancel"
                    anchors.horizontalCenter: parent.horizontalCenter
                    enabled: !(dialog.vm && dialog.vm.busy)
                    text: Loc.tr3("Cancel", "取消", "取消")
                    onClicked: dialog.vm.cancel()
                }
            }
        }
    }

    SequentialAnimation {
        id: shake
        objectName: "privilegeShakeAnimation"
        NumberAnimation { target: card; property: "shakeOffset"; from: 0; to: 0.025; duration: 70; easing.type: Easing.InOutQuad }
        NumberAnimation { target: card; property: "shakeOffset"; from: 0.025; to: -0.025; duration: 140; easing.type: Easing.InOutQuad }
        NumberAnimation { target: card; property: "shakeOffset"; from: -0.025; to: 0.025; duration: 140; easing.type: Easing.InOutQuad }
        NumberAnimation { target: card; property: "shakeOffset"; from: 0.025; to: 0; duration: 70; easing.type: Easing.InOutQuad }
    }
}
