pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The six-digit code sent to the e-mail address, typed on the first-run keypad, with the wrong,
// expired and locked messages on the panel and a new code offered after a countdown.
Flickable {
    id: step
    objectName: "signInOtpStep"
    required property SignInPanelViewModel signIn

    contentWidth: width
    contentHeight: column.implicitHeight + Ui.h(24)
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    Connections {
        target: step.signIn
        function onCodeRejected() { AppHaptics.heavyImpact() }
    }

    Column {
        id: column
        width: step.width
        spacing: Ui.h(20)

        OnboardingStepHeader {
            width: parent.width
            title: "03 " + Loc.tr3("Enter Code", "輸入驗證碼", "输入验证码")
            subtitle: step.signIn.secondaryMode
                      ? Loc.tr3("We’ll send a 6-digit verification code. Don’t have access to this email? Contact store owner.",
                                "我們會寄出 6 位數驗證碼。無法存取這個 Email？請聯絡店主。", "我们会寄出 6 位数验证码。无法存取这个 Email？请联系店主。")
                      : ""
        }
        // The line's room when there is no line.
        Item { width: 1; height: Ui.h(8); visible: !step.signIn.secondaryMode }
        Item {
            width: parent.width
            height: pin.height
            OnboardingPinPanel {
                id: pin
                anchors.horizontalCenter: parent.horizontalCenter
                title: Loc.tr3("Enter the 6-digit Code we emailed you", "輸入我們寄到您信箱的 6 位數驗證碼", "输入我们寄到您信箱的 6 位数验证码")
                subtitle: step.signIn.secondaryMode ? ""
                        : Loc.tr3("If that email has an account, we've sent a 6-digit code.", "如果該 Email 有帳號，我們已寄出 6 位數驗證碼。",
                                  "如果该 Email 有账号，我们已寄出 6 位数验证码。")
                length: 6
                cardWidth: 420
                filled: step.signIn.codeFilled
                showError: step.signIn.codeError.length > 0
                errorText: step.signIn.codeError
                keypadVisible: true
                onDigit: d => { if (step.signIn.codeDigit(d)) AppHaptics.selectionClick() }
                onBackspace: step.signIn.codeBackspace()
                onClear: step.signIn.codeClear()
                footer: Component {
                    Row {
                        objectName: "signInResendRow"
                        spacing: Ui.w(6)
                        KitText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Loc.tr3("Didn’t get the email?", "沒收到信？", "没收到信？")
                            textStyle: "firstRunBody"
                            color: Theme.firstRunBody
                        }
                        Item {
                            objectName: "signInResend"
                            anchors.verticalCenter: parent.verticalCenter
                            width: resendLabel.implicitWidth
                            height: Math.max(Ui.h(48), resendLabel.implicitHeight)
                            readonly property bool tappable: step.signIn.resendEnabled
                            KitText {
                                id: resendLabel
                                objectName: "signInResendLabel"
                                anchors.verticalCenter: parent.verticalCenter
                                text: step.signIn.resendLabel
                                textStyle: "firstRunLink"
                                color: parent.tappable ? Theme.firstRunIndigo : Theme.firstRunMuted
                            }
                            MouseArea {
                                objectName: "signInResendTap"
                                anchors.fill: parent
                                enabled: parent.tappable
                                cursorShape: parent.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
                                onClicked: step.signIn.resend()
                            }
                        }
                    }
                }
            }
        }
    }
}
