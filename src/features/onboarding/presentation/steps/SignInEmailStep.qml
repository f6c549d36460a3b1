import QtQuick
import QtQuick.Controls
import Glimmerpad

// The account's e-mail address, to which the six-digit code is sent. The screen's Next button asks
// for the code as well as the keyboard's done key.
Flickable {
    id: step
    objectName: "signInEmailStep"
    required property SignInPanelViewModel signIn

    contentWidth: width
    contentHeight: column.implicitHeight + Ui.h(24)
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    // After the first frame the field's text is the draft the screen's Next button reads.
    Timer {
        interval: 0
        running: true
        onTriggered: step.signIn.emailEdited(field.text, false)
    }

    Column {
        id: column
        width: Math.min(step.width, Ui.w(560))
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Ui.h(20)

        OnboardingStepHeader {
            width: parent.width
            title: "02 " + (step.signIn.secondaryMode ? Loc.tr3("Enter Owner or Admin Email", "輸入店主或管理員 Email", "输入店主或管理员 Email")
                                                      : Loc.tr3("Enter Your Email", "輸入您的 Email", "输入您的 Email"))
            subtitle: step.signIn.secondaryMode
                      ? Loc.tr3("We’ll send a 6-digit code to verify this device.", "我們會寄出 6 位數驗證碼，以驗證這台裝置。",
                                "我们会寄出 6 位数验证码，以验证这台设备。")
                      : Loc.tr3("This email must belong to an Owner or Admin account.", "這個 Email 必須屬於 Owner 或 Admin 帳號。",
                                "这个 Email 必须属于 Owner 或 Admin 账号。")
        }
        Column {
            width: parent.width
            spacing: Ui.h(8)
            KitText {
                text: "Email"
                textStyle: "firstRunSmall"
                color: Theme.firstRunBody
            }
            OnboardingTextField {
                id: field
                width: parent.width
                fieldKey: "field-sign-in-email"
                keyboard: "email"
                textInputAction: "done"
                hint: Loc.tr3("e.g. ", "例如：", "例如：") + "owner@yourstore.com"
                errorText: step.signIn.emailError
                Component.onCompleted: text = step.signIn.email
                onEdited: t => step.signIn.emailEdited(t, true)
                onFocusChange: focused => { if (!focused) step.signIn.emailBlurred() }
                onSubmitted: t => step.signIn.submitEmail(t)
            }
        }
    }
}
