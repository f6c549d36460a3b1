pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The owner PIN reset card: confirm, e-mail, one-time code, and (with several owners) the pick.
Rectangle {
    id: card
    required property OwnerPinResetDialogViewModel vm
    objectName: "pinResetCard"
    width: Ui.w(440)
    height: column.implicitHeight + Ui.h(56)
    radius: Ui.r(20)
    color: Theme.cardSurface
    border.width: 1
    border.color: Theme.cardOutline

    readonly property int step: vm.step
    Connections { target: card.vm; function onRejected() { AppHaptics.heavyImpact() } }

    Column {
        id: column
        anchors.centerIn: parent
        width: parent.width - Ui.w(56)
        spacing: Ui.h(14)

        Rectangle {
            visible: card.step === OwnerPinResetDialogViewModel.Confirm
            anchors.horizontalCenter: parent.horizontalCenter
            width: Ui.r(56); height: width; radius: width / 2
            color: Theme.withAlpha(Theme.warning, 0.16)
            AppIcon { anchors.centerIn: parent; name: "warning"; size: Ui.r(28); color: Theme.warning }
        }
        Text {
            objectName: "pinResetTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: card.step === OwnerPinResetDialogViewModel.Pick ? Loc.tr3("Which Owner?", "要重設哪位店主？", "要重设哪位店主？")
                                                                  : Loc.tr3("Reset Owner's PIN", "重設店主 PIN", "重设店主 PIN")
            color: Theme.text
            font: Theme.font("dialogTitle", Ui.sx)
        }
        Text {
            objectName: "pinResetBody"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            visible: text.length > 0
            color: Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
            text: card.step === OwnerPinResetDialogViewModel.Confirm
                  ? Loc.tr3("This reset process is for the Store Owner only. If you are a staff member, please contact the owner to reset your PIN in Settings.",
                            "此重設流程僅限店主使用。若您是員工，請聯絡店主在「設定」中重設您的 PIN。",
                            "此重设流程仅限店主使用。若您是员工，请联系店主在「设置」中重设您的 PIN。")
                  : card.step === OwnerPinResetDialogViewModel.Email
                  ? Loc.tr3("To reset the owner PIN, we will send you a 6-digit verification code to the email below.",
                            "要重設店主 PIN，我們會將 6 位數驗證碼寄到下方的電子郵件。",
                            "要重设店主 PIN，我们会将 6 位数验证码寄到下方的电子邮件。")
                  : card.step === OwnerPinResetDialogViewModel.Pick
                  ? Loc.tr3("This store has more than one Owner. Choose the one whose PIN you want to reset.",
                            "這間店有多位店主。請選擇要重設 PIN 的那一位。", "这间店有多位店主。请选择要重设 PIN 的那一位。")
                  : card.vm.sendState === OwnerPinResetDialogViewModel.Failed ? ""
                  : card.vm.sendState === OwnerPinResetDialogViewModel.Sending
                  ? Loc.tr3("Sending code…", "正在寄送驗證碼…", "正在寄送验证码…")
                  : Loc.tr3("If this email is registered, we sent a 6-digit verification code to it.",
                            "若此信箱已註冊，我們已將 6 位數驗證碼寄到該信箱。", "若此信箱已注册，我们已将 6 位数验证码寄到该信箱。")
        }

        // Step: confirm
        Row {
            visible: card.step === OwnerPinResetDialogViewModel.Confirm
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Ui.w(12)
            KitButton { objectName: "pinResetCancel"; text: Loc.tr3("Cancel", "取消", "取消"); onClicked: card.vm.cancel() }
            KitButton { objectName: "pinResetContinue"; filled: true; text: Loc.tr3("Continue as Owner", "我是店主，繼續", "我是店主，继续") + "  →"; onClicked: card.vm.continueAsOwner() }
        }

        // Step: e-mail
        Column {
            visible: card.step === OwnerPinResetDialogViewModel.Email
            width: parent.width
            spacing: Ui.h(8)
            Rectangle {
                width: parent.width; height: Ui.h(48); radius: Ui.r(10)
                color: Theme.inputFill
                border.color: card.vm.emailError.length > 0 ? Theme.error : Theme.controlOutline
                TextInput {
                    id: emailInput
                    objectName: "pinResetEmailField"
                    anchors { fill: parent; leftMargin: Ui.w(12); rightMargin: Ui.w(12) }
                    verticalAlignment: TextInput.AlignVCenter
                    color: Theme.text
                    font: Theme.font("bodyLarge", Ui.sx)
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                    enabled: !card.vm.busy
                    text: card.vm.email
                    onTextEdited: card.vm.email = text
                    onAccepted: card.vm.sendCode()
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: emailInput.text.length === 0
                        text: Loc.tr3("e.g. ", "例如：", "例如：") + "owner@salon.com"
                        color: Theme.hintText
                        font: emailInput.font
                    }
                }
            }
            Text {
                objectName: "pinResetEmailError"
                visible: card.vm.emailError.length > 0
                text: card.vm.emailError
                color: Theme.error
                font: Theme.font("bodyMedium", Ui.sx)
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Ui.w(12)
                KitButton { objectName: "pinResetEmailBack"; enabled: !card.vm.busy; text: Loc.tr3("Back", "返回", "返回"); onClicked: card.vm.backToConfirm() }
                KitButton { objectName: "pinResetSendCode"; filled: true; enabled: !card.vm.busy; text: Loc.tr3("Send Code", "寄送驗證碼", "寄送验证码") + "  →"; onClicked: card.vm.sendCode() }
            }
        }

        // Step: code
        Column {
            visible: card.step === OwnerPinResetDialogViewModel.Code
            width: parent.width
            spacing: Ui.h(12)
            Item {
                width: parent.width
                height: Ui.h(56)
                opacity: card.vm.busy ? 0.5 : 1
                Row {
                    anchors.centerIn: parent
                    spacing: Ui.w(8)
                    Repeater {
                        model: 6
                        Rectangle {
                            id: codeBox
                            required property int index
                            readonly property bool active: card.vm.codeEnabled && codeBox.index === card.vm.code.length
                            width: Ui.w(44); height: Ui.h(52); radius: Ui.r(10)
                            color: Theme.inputFill
                            border.width: active ? 2 : 1
                            border.color: active ? Theme.accent : Theme.controlOutline
                            Text {
                                anchors.centerIn: parent
                                text: codeBox.index < card.vm.code.length ? card.vm.code.charAt(codeBox.index) : ""
                                color: Theme.text
                                font: Theme.font("codeInput", Ui.sx)
                            }
                            Rectangle { visible: parent.active; anchors.centerIn: parent; width: 2; height: parent.height * 0.5; color: Theme.accent }
                        }
                    }
                }
                TextInput {
                    id: codeInput
                    objectName: "pinResetCodeField"
                    anchors.fill: parent
                    opacity: 0
                    cursorVisible: false
                    maximumLength: 6
                    validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
                    inputMethodHints: Qt.ImhDigitsOnly
                    enabled: card.vm.codeEnabled
                    focus: card.step === OwnerPinResetDialogViewModel.Code
                    text: card.vm.code
                    onTextEdited: card.vm.code = text
                }
            }
            Text {
                objectName: "pinResetCodeError"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                visible: card.vm.codeError.length > 0
                text: card.vm.codeError
                color: Theme.error
                font: Theme.font("bodyMedium", Ui.sx)
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                Text { text: Loc.tr3("Didn't get the code? ", "沒收到驗證碼？", "没收到验证码？"); color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx) }
                Text {
                    objectName: "pinResetResend"
                    text: card.vm.cooldownSeconds < 0 ? Loc.tr3("Resend code", "重新寄送", "重新寄送")
                          : Loc.tr3("Resend code (" + card.vm.cooldownSeconds + "s)", "重新寄送（" + card.vm.cooldownSeconds + " 秒）",
                                    "重新寄送（" + card.vm.cooldownSeconds + " 秒）")
                    color: Theme.accent
                    opacity: card.vm.resendEnabled ? 1 : 0.5
                    font: Theme.font("bodyMedium", Ui.sx)
                    MouseArea { anchors.fill: parent; onClicked: card.vm.resend() }
                }
            }
            KitButton {
                objectName: "pinResetCodeBack"
                width: parent.width
                enabled: !card.vm.busy
                text: Loc.tr3("Back", "返回", "返回")
                onClicked: card.vm.backToEmail()
            }
        }

        // Step: pick
        Column {
            visible: card.step === OwnerPinResetDialogViewModel.Pick
            width: parent.width
            spacing: Ui.h(12)
            Repeater {
                model: card.vm.owners
                Rectangle {
                    id: ownerRow
                    required property var modelData
                    objectName: "pinResetOwner-" + ownerRow.modelData.staffId
                    width: parent.width
                    height: ownerText.implicitHeight + Ui.h(24)
                    radius: Ui.r(12)
                    color: Theme.raisedFill
                    border.color: Theme.controlOutline
                    Column {
                        id: ownerText
                        anchors { left: parent.left; leftMargin: Ui.w(16); verticalCenter: parent.verticalCenter }
                        Text { text: ownerRow.modelData.name; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("bodyLarge", Ui.sx) }
                        Text { visible: ownerRow.modelData.email.length > 0; text: ownerRow.modelData.email; textFormat: Text.PlainText; color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx) }
                    }
                    MouseArea { anchors.fill: parent; onClicked: card.vm.pickOwner(ownerRow.modelData.staffId) }
                }
            }
            KitButton { objectName: "pinResetPickCancel"; width: parent.width; text: Loc.tr3("Cancel", "取消", "取消"); onClicked: card.vm.cancel() }
        }
    }
}
