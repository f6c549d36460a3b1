pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The account sign-in after the landing page: the screen of the sign-in's current step, each made
// afresh when its step is entered and faded in, and the sign-in's failures as toasts and one notice.
Item {
    id: panel
    objectName: "signInPanel"
    required property SignInPanelViewModel signIn
    // The wizard's view-model: the owner step of a new or restored store writes its draft.
    required property OnboardingScreenViewModel vm
    readonly property string step: signIn.step

    Connections {
        target: panel.signIn
        function onToastError(message) { AppToast.error(message) }
        function onToastSuccess(message) { AppToast.success(message) }
        function onOthersBusinessNotice() { othersBusiness.open() }
    }

    KitDialog {
        id: othersBusiness
        objectName: "signInOthersBusinessDialog"
        dismissible: false
        title: Loc.tr3("This store belongs to another owner's business", "這家店屬於別人負責的事業", "这家店属于别人负责的事业")
        KitText {
            objectName: "signInOthersBusinessMessage"
            width: parent ? parent.width : 0
            wrapMode: Text.Wrap
            text: Loc.tr3("If this device is reinstalled or replaced, the business owner has to sign in to set it up again. You cannot reconnect it with your own account.",
                          "之後這台裝置重新安裝或換機時，需要由事業負責人登入才能重新設定，您無法用自己的帳號重新連回。",
                          "之后这台设备重新安装或换机时，需要由事业负责人登录才能重新设置，您无法用自己的账号重新连回。")
            color: Theme.mutedText
        }
        KitButton {
            objectName: "signInOthersBusinessGotIt"
            anchors.right: parent ? parent.right : undefined
            filled: true
            text: Loc.tr3("Got it", "知道了", "知道了")
            onClicked: othersBusiness.answer(true)
        }
    }

    // Top-centred steps, the narrow ones, and the one that fills the page.
    readonly property bool narrow: step === "otp" || step === "pickStore" || step === "ownerPin" || step === "enrollDone"
                                   || step === "done" || step === "chooseStoreType" || step === "pickOrganization"

    component Fade: NumberAnimation {
        property: "opacity"
        from: 0
        to: 1
        duration: 250
    }

    Item {
        id: topCentred
        anchors.fill: parent
        visible: !panel.narrow
        Repeater {
            model: panel.step === "email" ? 1 : 0
            delegate: SignInEmailStep {
                width: topCentred.width
                height: topCentred.height
                signIn: panel.signIn
                Fade on opacity {}
            }
        }
        Repeater {
            model: panel.step === "confirmRestore" ? 1 : 0
            delegate: RestoreConfirmStep {
                width: topCentred.width
                height: topCentred.height
                signIn: panel.signIn
                Fade on opacity {}
            }
        }
        Repeater {
            model: panel.step === "restoring" ? 1 : 0
            delegate: RestoreProgressStep {
                width: topCentred.width
                height: topCentred.height
                signIn: panel.signIn
                Fade on opacity {}
            }
        }
        Repeater {
            model: panel.step === "restoredDone" ? 1 : 0
            delegate: RestoreFinishStep {
                width: topCentred.width
                height: topCentred.height
                Fade on opacity {}
            }
        }
        Repeater {
            model: panel.step === "blocked" ? 1 : 0
            delegate: RestoreBlockedStep {
                width: topCentred.width
                height: topCentred.height
                Fade on opacity {}
            }
        }
        Repeater {
            model: panel.step === "restoreFailed" ? 1 : 0
            delegate: RestoreFailedStep {
                width: topCentred.width
                height: topCentred.height
                signIn: panel.signIn
                subtitle: panel.signIn.restoreFailedSubtitle
                Fade on opacity {}
            }
        }
    }

    OnboardingNarrowPage {
        id: narrowPage
        anchors.fill: parent
        visible: panel.narrow
        maxWidth: 560
        Repeater {
            model: panel.step === "otp" ? 1 : 0
            delegate: SignInOtpStep {
                width: narrowPage.width - 2 * narrowPage.sideInset
                height: narrowPage.height
                signIn: panel.signIn
                Fade on opacity {}
            }
        }
        Repeater {
            model: panel.step === "pickStore" ? 1 : 0
            delegate: SignInStorePickerStep {
                width: narrowPage.width - 2 * narrowPage.sideInset
                height: narrowPage.height
                signIn: panel.signIn
                Fade on opacity {}
            }
        }
        Repeater {
            model: panel.step === "chooseStoreType" ? 1 : 0
            delegate: SignInStoreTypeStep {
                width: narrowPage.width - 2 * narrowPage.sideInset
                height: narrowPage.height
                signIn: panel.signIn
                Fade on opacity {}
            }
        }
        Repeater {
            model: panel.step === "pickOrganization" ? 1 : 0
            delegate: SignInOrganizationStep {
                width: narrowPage.width - 2 * narrowPage.sideInset
                height: narrowPage.height
                signIn: panel.signIn
                Fade on opacity {}
            }
        }
        Repeater {
            model: panel.step === "ownerPin" ? 1 : 0
            delegate: OwnerAccountStep {
                width: narrowPage.width - 2 * narrowPage.sideInset
                height: narrowPage.height
                vm: panel.vm
                stepLabel: ""
                showContactFields: false
                Fade on opacity {}
            }
        }
    }
}
