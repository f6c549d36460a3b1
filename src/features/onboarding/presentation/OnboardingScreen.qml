pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The first-run wizard at "/onboarding": the welcome page, then the new store's pages with the step
// list beside them and Back and Next below. The view-model keeps the page, the draft and the finish;
// this file lays the pages out and scrolls a page to its first failing field.
OnboardingAmbientBg {
    id: screen
    objectName: "onboardingScreen"
    required property OnboardingScreenViewModel vm
    required property AppRouter router

    Connections {
        target: screen.vm
        function onToastError(message) { AppToast.error(message) }
        function onScrollTo(fieldKey) { scrollLater.key = fieldKey; scrollLater.restart() }
    }
    // After the errors have been laid out.
    Timer {
        id: scrollLater
        property string key
        interval: 0
        onTriggered: {
            for (let i = 0; i < pages.children.length; ++i) {
                const page = pages.children[i]
                if (page.visible && typeof page.scrollToKey === "function")
                    page.scrollToKey(key)
            }
        }
    }
    // After the first frame: a kept draft comes back, and the network is checked.
    Timer {
        interval: 0
        running: true
        onTriggered: { screen.vm.restoreDraft(); screen.vm.checkOnline() }
    }

    // The welcome panel beside the first page; the step list beside the others.
    OnboardingWelcomePanel {
        id: welcomePanel
        visible: screen.vm.page === 0
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Ui.w(480)
    }
    OnboardingSidebar {
        id: sidebar
        objectName: "onboardingSidebar"
        visible: screen.vm.page !== 0
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Ui.w(240)
        steps: screen.vm.steps
        currentIndex: screen.vm.stepIndex
        onLanguagePicked: code => screen.vm.pickLanguage(code)
    }

    Item {
        id: main
        anchors.left: screen.vm.page === 0 ? welcomePanel.right : sidebar.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        OnboardingOfflineBanner {
            id: banner
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            online: screen.vm.online
        }

        Item {
            id: pages
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: banner.bottom
            anchors.bottom: bar.top
            anchors.leftMargin: Ui.w(screen.vm.page === 0 ? 0 : 56)
            anchors.rightMargin: Ui.w(screen.vm.page === 0 ? 0 : 56)
            readonly property bool signUp: screen.vm.entry === "signUp"
            anchors.topMargin: Ui.h(screen.vm.page === 0 ? 60 : 40)

            OnboardingNarrowPage {
                anchors.fill: parent
                visible: screen.vm.page === 0
                maxWidth: 560
                Repeater {
                    model: screen.vm.page === 0 ? 1 : 0
                    delegate: WelcomeStep {
                        width: parent ? parent.width : 0
                        height: parent ? parent.height : 0
                        onChose: entry => screen.vm.choose(entry)
                        onLanguagePicked: code => screen.vm.pickLanguage(code)
                    }
                }
            }
            // The sign-in road: the landing page, then the panel.
            Repeater {
                model: !pages.signUp && screen.vm.page === 1 ? 1 : 0
                delegate: SignInLandingStep {
                    width: pages.width
                    height: pages.height
                    onAddDevice: screen.vm.addDevice()
                    onRestoreMainPos: screen.vm.restoreMainPos()
                    onOpenNewStore: screen.vm.openNewStore()
                }
            }
            Repeater {
                model: !pages.signUp && screen.vm.page === 2 && screen.vm.signInActive ? 1 : 0
                delegate: SignInPanel {
                    width: pages.width
                    height: pages.height
                    signIn: screen.vm.signIn
                    vm: screen.vm
                }
            }
            // Each page is made when it is shown, from the draft as it stands then.
            Repeater {
                model: pages.signUp && screen.vm.page === 1 ? 1 : 0
                delegate: StoreInfoStep {
                    width: pages.width
                    height: pages.height
                    vm: screen.vm
                }
            }
            Repeater {
                model: pages.signUp && screen.vm.page === 2 ? 1 : 0
                delegate: OwnerAccountStep {
                    width: pages.width
                    height: pages.height
                    vm: screen.vm
                }
            }
            Repeater {
                model: pages.signUp && screen.vm.page === 3 ? 1 : 0
                delegate: ServiceFlowStep {
                    width: pages.width
                    height: pages.height
                    vm: screen.vm
                }
            }
            Repeater {
                model: pages.signUp && screen.vm.page === 4 ? 1 : 0
                delegate: MenuIntroStep {
                    width: pages.width
                    height: pages.height
                }
            }
        }

        // Back on the left, the call to action on the right; nothing on the welcome page.
        Item {
            id: bar
            objectName: "onboardingNavBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: Ui.w(56)
            anchors.rightMargin: Ui.w(56)
            height: screen.vm.page === 0 ? 0 : Ui.h(100)
            visible: screen.vm.page !== 0

            OnboardingBackButton {
                objectName: "onboardingBack"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                visible: screen.vm.showBack || (pages.signUp && screen.vm.page === 4)
                label: Loc.tr3("Back", "上一步", "上一步").toUpperCase()
                tappable: !screen.vm.finishing && !screen.vm.barBusy
                onTapped: screen.vm.back()
            }
            OnboardingCtaButton {
                objectName: "onboardingNext"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: screen.vm.showNext
                label: screen.vm.nextLabel.toUpperCase()
                dimmed: !screen.vm.nextValid
                busy: screen.vm.barBusy
                onTapped: screen.vm.next()
            }
            OnboardingCtaButton {
                objectName: "onboardingFinish"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: pages.signUp && screen.vm.page === 4
                label: Loc.tr3("Go To Dashboard →", "前往儀表板 →", "前往仪表板 →").toUpperCase()
                busy: screen.vm.finishing
                busyLabel: Loc.tr3("Setting up your store…", "正在建立你的店家…", "正在建立你的店家…")
                onTapped: { if (!screen.vm.finishing) screen.vm.finish() }
            }
        }
    }
}
