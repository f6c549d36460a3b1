import QtQuick
import Glimmerpad

// "Enable cloud upload" as a cover over every screen: the ambient backdrop and, centred in a column
// of limited width, the step the flow stands at (the e-mail form, the code pad, the transfer
// confirmation). Only the e-mail step has the arrow back, which closes the page with no answer. The
// page answers true, once, in the turn after it saw the flow reach its end, if it is still shown.
Item {
    id: flow
    required property RegisterFlowViewModel vm
    signal result(var value)
    objectName: "registerFlow"
    anchors.fill: parent

    property bool answered: false
    function answer(value) {
        if (flow.answered)
            return
        flow.answered = true
        flow.result(value)
    }
    // Closed by the layer (a sign-out): the flow stays where it was, the page answers nothing.
    function close() { flow.answer(undefined) }

    // Taps do not reach the screens beneath.
    MouseArea { anchors.fill: parent }

    OnboardingAmbientBg {
        anchors.fill: parent

        OnboardingNarrowPage {
            anchors.fill: parent
            maxWidth: 520

            Loader {
                id: stepLoader
                objectName: "registerStep"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: Math.min(parent.height - Ui.h(48), item ? item.implicitHeight : 0)
                sourceComponent: flow.vm.step === "email" ? emailStep
                               : flow.vm.step === "otp" ? otpStep
                               : flow.vm.step === "confirm" ? confirmStep : null
            }
        }
    }

    IconActionButton {
        objectName: "registerFlowBack"
        visible: flow.vm.backShown
        x: Ui.w(24)
        y: Ui.h(24)
        iconName: "arrow-back"
        onTapped: flow.answer(undefined)
    }

    Component { id: emailStep; RegisterEmailStep { vm: flow.vm } }
    Component { id: otpStep; RegisterOtpStep { vm: flow.vm } }
    Component { id: confirmStep; RegisterTransferConfirmStep { vm: flow.vm } }

    Connections {
        target: flow.vm
        function onFinished() { Qt.callLater(() => { if (flow.visible) flow.answer(true) }) }
    }
}
