import QtQuick
import QtQuick.Controls
import Glimmerpad

// The PIN sign-in screen at "/pin". The view-model decides every text and step; this file lays
// them out and opens the screen's dialogs.
Item {
    id: screen
    objectName: "pinScreen"
    required property PinScreenViewModel vm
    required property AppRouter router

    Connections {
        target: screen.vm
        function onRefused() { AppHaptics.heavyImpact(); layout.shake() }
        function onSelectionClick() { AppHaptics.selectionClick() }
        // Shown alone (a test) there is no router to leave through.
        function onSignedIn() { if (screen.router) screen.router.go("/dashboard") }
        function onTroubleLoggingIn() { trouble.open() }
        function onToastError(message) { AppToast.error(message) }
    }

    PinLoginLayout {
        id: layout
        anchors.fill: parent
        title: screen.vm.title
        message: screen.vm.message
        messageIsError: screen.vm.messageIsError
        messageIsNotice: screen.vm.messageIsNotice
        filledCount: screen.vm.filledCount
        busy: screen.vm.busy
        onDigit: d => screen.vm.digit(d)
        onBackspace: screen.vm.backspace()
        onClear: screen.vm.clear()

        PinLoginFooterLink {
            objectName: "pinBackToLoginLink"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: screen.vm.resetMode
            enabled: !screen.vm.busy
            label: Loc.tr3("Back to Login", "返回登入", "返回登录")
            onTapped: screen.vm.backToLogin()
        }
        PinLoginFooterLink {
            objectName: "pinFixConnectionButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: screen.vm.showFixConnection
            enabled: !screen.vm.busy
            label: Loc.tr3("Fix connection", "修復連線", "修复连接")
            onTapped: reconnect.openWith(screen.vm.primaryAddress)
        }
        PinLoginFooterLink {
            objectName: "pinForgotLink"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !screen.vm.resetMode
            enabled: !screen.vm.busy
            label: Loc.tr3("Forgot PIN?", "忘記 PIN？", "忘记 PIN？")
            onTapped: screen.vm.forgotPin()
        }
    }

    TroubleLoggingInDialog {
        id: trouble
        onAnswered: resetChosen => screen.vm.troubleAnswered(resetChosen)
    }

    ReconnectPrimaryDialog {
        id: reconnect
        vm: screen.vm.reconnect
        onAccepted: address => screen.vm.reconnectTo(address)
    }
}
