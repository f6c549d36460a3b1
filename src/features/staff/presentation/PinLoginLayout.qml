import QtQuick
import QtQuick.Controls
import Glimmerpad

// The full-screen sign-in page: the brand panel on the left, and on the right the lock badge,
// the title, the message, four dots, the keypad (a spinner while busy) and the footer links.
// It keeps nothing: its owner fills it from its state. `shake()` slides the right panel
// 0 → +0.025 → −0.025 → +0.025 → 0 of its width (weights 1:2:2:1, ease-in-out, 420 ms).
Rectangle {
    id: layout
    property string title
    property string message
    property bool messageIsError: false
    property bool messageIsNotice: false
    property int filledCount: 0
    property bool busy: false
    default property alias footer: footerColumn.data
    signal digit(string digit)
    signal backspace()
    signal clear()

    function shake() { shakeAnimation.restart() }

    objectName: "pinLoginLayout"
    color: Theme.pageBackground

    Rectangle {
        id: editorial
        objectName: "pinEditorialPanel"
        width: Ui.w(520)
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        clip: true
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.brandTop }
            GradientStop { position: 1; color: Theme.brandBottom }
        }
        Rectangle {
            width: Ui.r(420); height: width; radius: width / 2
            x: -width * 0.3; y: parent.height - height * 0.6
            color: Theme.onBrand; opacity: 0.07
        }
        Rectangle {
            width: Ui.r(260); height: width; radius: width / 2
            x: parent.width - width * 0.55; y: -height * 0.3
            color: Theme.onBrand; opacity: 0.09
        }
        Column {
            anchors { left: parent.left; top: parent.top; margins: Ui.w(48) }
            spacing: Ui.h(4)
            Text {
                text: "Glimmerpad"
                textFormat: Text.PlainText
                color: Theme.onBrand
                font: Theme.font("brandName", Ui.sx)
            }
            Text {
                text: Loc.tr3("Front desk and checkout", "櫃檯與結帳", "柜台与结账")
                textFormat: Text.PlainText
                color: Theme.onBrand; opacity: 0.75
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
        Column {
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: Ui.w(48) }
            spacing: Ui.h(12)
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: Loc.tr3("Welcome Back!", "歡迎回來！", "欢迎回来！")
                textFormat: Text.PlainText
                color: Theme.onBrand
                font: Theme.font("brandWelcome", Ui.sx)
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: Loc.tr3("Sign in to access your POS.", "登入即可使用您的 POS。", "登录即可使用您的 POS。")
                textFormat: Text.PlainText
                color: Theme.onBrand; opacity: 0.85
                font: Theme.font("lead", Ui.sx)
            }
        }
        Text {
            anchors { left: parent.left; bottom: parent.bottom; margins: Ui.w(48) }
            text: Loc.tr3("© Glimmerpad. All rights reserved.", "© Glimmerpad 版權所有。", "© Glimmerpad 版权所有。")
            textFormat: Text.PlainText
            color: Theme.onBrand; opacity: 0.6
            font: Theme.font("fineprint", Ui.sx)
        }
    }

    Item {
        id: rightArea
        anchors { left: editorial.right; right: parent.right; top: parent.top; bottom: parent.bottom }
        clip: true

        Item {
            id: rightPanel
            objectName: "pinRightPanel"
            property real shakeOffset: 0
            width: parent.width
            height: parent.height
            x: shakeOffset * width
            // Fades in as the screen opens; shown at once where the theme's motion is off.
            opacity: Theme.animateChanges ? 0 : 1
            Component.onCompleted: if (Theme.animateChanges) entrance.start()
            NumberAnimation { id: entrance; target: rightPanel; property: "opacity"; from: 0; to: 1; duration: 500; easing.type: Easing.OutCubic }

            Column {
                anchors.centerIn: parent
                spacing: Ui.h(14)

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Ui.r(64); height: width; radius: width / 2
                    color: Theme.softAccentFill
                    AppIcon { anchors.centerIn: parent; name: "lock"; color: Theme.accent; size: Ui.r(30) }
                }
                Text {
                    objectName: "pinTitle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: layout.title
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("pinTitle", Ui.sx)
                }
                Text {
                    objectName: "pinMessage"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, Ui.w(460))
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: layout.message
                    textFormat: Text.PlainText
                    color: layout.messageIsError ? Theme.danger : layout.messageIsNotice ? Theme.accent : Theme.mutedText
                    font: Theme.font("bodyLarge", Ui.sx)
                }
                Item { width: 1; height: Ui.h(6) }
                PinLoginDots {
                    anchors.horizontalCenter: parent.horizontalCenter
                    filledCount: layout.filledCount
                }
                Item { width: 1; height: Ui.h(10) }
                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: keypad.implicitWidth
                    height: keypad.implicitHeight
                    PinLoginKeypad {
                        id: keypad
                        visible: !layout.busy
                        onDigit: d => layout.digit(d)
                        onBackspace: layout.backspace()
                        onClear: layout.clear()
                    }
                    BusyIndicator {
                        objectName: "pinBusy"
                        anchors.centerIn: parent
                        visible: layout.busy
                        running: layout.busy
                    }
                }
                Column {
                    id: footerColumn
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 0
                }
            }
        }
    }

    SequentialAnimation {
        id: shakeAnimation
        objectName: "pinShakeAnimation"
        NumberAnimation { target: rightPanel; property: "shakeOffset"; from: 0; to: 0.025; duration: 70; easing.type: Easing.InOutQuad }
        NumberAnimation { target: rightPanel; property: "shakeOffset"; from: 0.025; to: -0.025; duration: 140; easing.type: Easing.InOutQuad }
        NumberAnimation { target: rightPanel; property: "shakeOffset"; from: -0.025; to: 0.025; duration: 140; easing.type: Easing.InOutQuad }
        NumberAnimation { target: rightPanel; property: "shakeOffset"; from: 0.025; to: 0; duration: 70; easing.type: Easing.InOutQuad }
    }
}
