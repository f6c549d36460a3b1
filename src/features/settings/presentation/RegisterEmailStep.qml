pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The e-mail step of "Enable cloud upload": the address (as used before, when there was one), and
// "Send code". When the address belongs to an existing account, the way to sign in to it and move
// this store there. The address is not checked here: the cloud's answer decides.
Flickable {
    id: step
    required property RegisterFlowViewModel vm
    objectName: "registerEmailStep"
    implicitHeight: card.implicitHeight
    contentHeight: card.implicitHeight
    contentWidth: width
    // Clipped only when it scrolls, so the card's shadow shows whole.
    clip: contentHeight > height
    boundsBehavior: Flickable.StopAtBounds

    function send() {
        if (!step.vm.busy)
            step.vm.sendCode(emailField.text)
    }

    OnboardingGlassCard {
        id: card
        width: step.width
        implicitHeight: column.implicitHeight + Ui.h(64)

        ColumnLayout {
            id: column
            width: parent.width
            spacing: Ui.h(20)

            OnboardingStepHeader {
                Layout.fillWidth: true
                title: Loc.tr3("Enable cloud upload", "啟用雲端上傳", "启用云端上传")
                subtitle: Loc.tr3("Add an email to your store account. We'll send a verification code.",
                                  "為你的店家帳號加上 email，我們會寄出驗證碼。",
                                  "为你的店家账号加上 email，我们会寄出验证码。")
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Ui.h(6)
                KitText {
                    objectName: "registerEmailLabel"
                    text: "Email"
                    textStyle: "labelStrong"
                    color: Theme.mutedText
                }
                GlassTextField {
                    id: emailField
                    objectName: "registerEmailField"
                    Layout.fillWidth: true
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                    readOnly: step.vm.busy
                    Component.onCompleted: text = step.vm.email
                    onAccepted: step.send()
                }
            }
            KitText {
                objectName: "registerConflictText"
                visible: step.vm.conflictShown
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                textStyle: "firstRunBody"
                color: Theme.error
                text: Loc.tr3("This email belongs to an existing account. Sign in to add this store to it — your other stores stay as they are.",
                              "此 email 已屬於另一個帳號。登入後可把目前這家店加入該帳號（原有店面不受影響）。",
                              "此 email 已属于另一个账号。登录后可把目前这家店加入该账号（原有店面不受影响）。")
            }
            OnboardingOutlineButton {
                objectName: "registerTransferButton"
                visible: step.vm.conflictShown
                Layout.fillWidth: true
                label: Loc.tr3("Sign in & add this store", "登入並加入帳號", "登录并加入账号")
                busy: step.vm.busy
                onTapped: if (!step.vm.busy) step.vm.startTransfer()
            }
            OnboardingCtaButton {
                objectName: "registerSendCode"
                Layout.fillWidth: true
                label: Loc.tr3("Send code", "寄送驗證碼", "寄送验证码")
                busy: step.vm.busy
                busyLabel: label
                onTapped: step.send()
            }
        }
    }
}
