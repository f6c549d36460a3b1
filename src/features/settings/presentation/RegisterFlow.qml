pragma ComponentBehavior: Bound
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

            // One step at a time, made when it is shown and gone when another is.
            Item {
                id: stage
                anchors.fill: parent
            }
            Repeater {
                model: flow.vm.step === "email" ? 1 : 0
                delegate: RegisterEmailStep {
                    vm: flow.vm
                    parent: stage
                    anchors.left: stage.left
                    anchors.right: stage.right
                    anchors.verticalCenter: stage.verticalCenter
                    height: Math.min(stage.height - Ui.h(48), implicitHeight)
                }
            }
            Repeater {
                model: flow.vm.step === "otp" ? 1 : 0
                delegate: RegisterOtpStep {
                    vm: flow.vm
                    parent: stage
                    anchors.left: stage.left
                    anchors.right: stage.right
                    anchors.verticalCenter: stage.verticalCenter
                    height: Math.min(stage.height - Ui.h(48), implicitHeight)
                }
            }
            Repeater {
                model: flow.vm.step === "confirm" ? 1 : 0
                delegate: RegisterTransferConfirmStep {
                    vm: flow.vm
                    parent: stage
                    anchors.left: stage.left
                    anchors.right: stage.right
                    anchors.verticalCenter: stage.verticalCenter
                    height: Math.min(stage.height - Ui.h(48), implicitHeight)
                }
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


    // After the turn in which the flow reached its end.
    Timer {
        id: closeLater
        interval: 0
        onTriggered: if (flow.visible) flow.answer(true)
    }
    Connections {
        target: flow.vm
        function onFinished() { closeLater.start() }
    }
}
