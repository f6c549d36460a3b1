import QtQuick
import Glimmerpad

// A restore that stopped: why, and Retry, which carries on from where it stopped.
RestorePage {
    id: step
    objectName: "restoreFailedStep"
    required property SignInPanelViewModel signIn
    property string subtitle

    RestoreCard {
        title: Loc.tr3("Restore couldn't finish", "還原未能完成", "还原未能完成")
        message: step.subtitle
        RestoreCardButton {
            objectName: "restoreRetry"
            primary: true
            label: Loc.tr3("Retry", "重試", "重试")
            onTapped: step.signIn.retryRestore()
        }
    }
}
