pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The last step of the transfer road: this store goes into the account just signed in to, beside
// the stores it already has, which stay as they are. "Cancel" goes back to the e-mail step.
Flickable {
    id: step
    required property RegisterFlowViewModel vm
    objectName: "registerConfirmStep"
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
            spacing: Ui.h(20)

            OnboardingStepHeader {
                Layout.fillWidth: true
                title: Loc.tr3("Add this store to your account", "將這間店加入你的帳號", "将这间店加入你的账号")
                subtitle: step.vm.confirmSubtitle
            }
            KitText {
                objectName: "registerConfirmError"
                visible: text.length > 0
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                textStyle: "firstRunBody"
                color: Theme.error
                text: step.vm.confirmError
            }
            OnboardingCtaButton {
                objectName: "registerConfirmAdd"
                Layout.fillWidth: true
                label: Loc.tr3("Add this store", "加入帳號", "加入账号")
                busy: step.vm.busy
                busyLabel: label
                onTapped: if (!step.vm.busy) step.vm.confirmTransfer()
            }
            OnboardingOutlineButton {
                objectName: "registerConfirmCancel"
                Layout.fillWidth: true
                label: Loc.tr3("Cancel", "取消", "取消")
                enabled: !step.vm.busy
                opacity: enabled ? 1 : 0.5
                onTapped: if (!step.vm.busy) step.vm.cancelTransfer()
            }
        }
    }
}
