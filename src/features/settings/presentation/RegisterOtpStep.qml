pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The code step of "Enable cloud upload": six dots and the PIN pad of the staff sign-in. The sixth
// digit sends the code a moment later; a refused code empties the pad and shows the dots in the
// error look until the next digit. The resend button waits 30 seconds after each resent code.
Flickable {
    id: step
    required property RegisterFlowViewModel vm
    objectName: "registerOtpStep"
    implicitHeight: card.implicitHeight
    contentHeight: card.implicitHeight
    contentWidth: width
    // Clipped only when it scrolls, so the card's shadow shows whole.
    clip: contentHeight > height
    boundsBehavior: Flickable.StopAtBounds

    OnboardingGlassCard {
        id: card
        width: step.width
        implicitHeight: column.implicitHeight + Ui.h(64)

        ColumnLayout {
            id: column
            width: parent.width
            spacing: Ui.h(18)

            OnboardingStepHeader {
                Layout.fillWidth: true
                title: Loc.tr3("Enter code", "輸入驗證碼", "输入验证码")
                subtitle: Loc.tr3("Enter the 6-digit code we emailed you.", "輸入我們寄給你的 6 位數驗證碼。",
                                  "输入我们寄给你的 6 位数验证码。")
            }
            KitText {
                objectName: "registerOtpNote"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textStyle: "firstRunBody"
                color: Theme.firstRunSubtitle
                text: Loc.tr3("If that email has an account, we've sent a 6-digit code.",
                              "如果該 Email 有帳號，我們已寄出 6 位數驗證碼。",
                              "如果该 Email 有账号，我们已寄出 6 位数验证码。")
            }
            PinDotRow {
                objectName: "registerOtpDots"
                Layout.alignment: Qt.AlignHCenter
                length: 6
                filledCount: step.vm.digitCount
                error: step.vm.codeRefused
            }
            PinNumpad {
                objectName: "registerOtpPad"
                Layout.alignment: Qt.AlignHCenter
                enabled: !step.vm.busy
                opacity: step.vm.busy ? 0.6 : 1
                onDigit: d => step.vm.digit(d)
                onBackspace: step.vm.backspace()
                onClear: step.vm.clear()
            }
            Item {
                // A text button: the label alone, dimmed while it cannot be used.
                objectName: "registerResend"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: resendText.implicitWidth + Ui.w(24)
                implicitHeight: Ui.h(44)
                enabled: step.vm.resendEnabled
                opacity: enabled ? 1 : 0.45
                KitText {
                    id: resendText
                    objectName: "registerResendLabel"
                    anchors.centerIn: parent
                    text: step.vm.resendLabel
                    textStyle: "firstRunButton"
                    color: Theme.firstRunIndigo
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: parent.enabled
                    onClicked: step.vm.resend()
                }
            }
        }
    }
    Connections {
        target: step.vm
        function onCodeRefusedNow() { AppHaptics.heavyImpact() }
    }
}
