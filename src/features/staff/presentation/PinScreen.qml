import QtQuick
import QtQuick.Controls
import Glimmerpad

// The PIN sign-in screen at "/pin". The view-model decides every text and step; this file lays
// them out and opens the screen's dialogs.
Item {
    id: screen
    objectName: "pinScreen"
    property AppRouter router
    property var arguments
    property StaffSessionModel staff

    PinScreenViewModel {
        id: vm
        model: screen.staff
        onRefused: { AppHaptics.heavyImpact(); layout.shake() }
        onSelectionClick: AppHaptics.selectionClick()
        onSignedIn: if (screen.router) screen.router.go("/dashboard")
        onTroubleLoggingIn: trouble.open()
        onToastError: message => AppToast.error(message)
    }
    readonly property PinScreenViewModel viewModel: vm

    PinLoginLayout {
        id: layout
        anchors.fill: parent
        title: vm.title
        message: vm.message
        messageIsError: vm.messageIsError
        messageIsNotice: vm.messageIsNotice
        filledCount: vm.filledCount
        busy: vm.busy
        onDigit: d => vm.digit(d)
        onBackspace: vm.backspace()
        onClear: vm.clear()

        PinLoginFooterLink {
            objectName: "pinBackToLoginLink"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: vm.resetMode
            enabled: !vm.busy
            label: Loc.tr3("Back to Login", "返回登入", "返回登入")
            onTapped: vm.backToLogin()
        }
        PinLoginFooterLink {
            objectName: "pinFixConnectionButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: vm.showFixConnection
            enabled: !vm.busy
            label: Loc.tr3("Fix connection", "修復連線", "修复连线")
            onTapped: reconnect.openWith(vm.primaryAddress)
        }
        PinLoginFooterLink {
            objectName: "pinForgotLink"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !vm.resetMode
            enabled: !vm.busy
            label: Loc.tr3("Forgot PIN?", "忘記 PIN？", "忘记 PIN？")
            onTapped: vm.forgotPin()
        }
    }

    TroubleLoggingInDialog {
        id: trouble
        onAnswered: resetChosen => vm.troubleAnswered(resetChosen)
    }

    ReconnectPrimaryDialog {
        id: reconnect
        staff: screen.staff
        onAccepted: address => vm.reconnectTo(address)
    }
}
