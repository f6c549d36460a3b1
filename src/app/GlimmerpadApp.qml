import QtQuick
import Glimmerpad

// The running application: the screen of the router's current location, inside the touch
// keyboard's focus anchor. Dialogs open on the overlay above every screen.
WindowsKeyboardAnchor {
    id: app
    objectName: "glimmerpadApp"
    required property AppShell shell
    guard: shell.keyboardGuard
    // The shell hands the features' staff session as a plain object.
    readonly property StaffSessionModel staff: app.shell.staff as StaffSessionModel

    // The tour mode strip above the screens while a tour's sample-data store starts and runs. Its
    // exit ends the tour under way, then the sample-data store; it stands above a step's spotlight,
    // which takes every other tap, so the way out is always there.
    TourModeBanner {
        id: tourBanner
        z: 960
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        phase: app.shell.tourSandbox ? app.shell.tourSandbox.phase : ""
        onExitTour: {
            TourRunner.skip()
            if (app.shell.tourSandbox)
                app.shell.tourSandbox.stop()
        }
    }
    RouterView {
        id: routerView
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: tourBanner.bottom
        anchors.bottom: parent.bottom
        router: app.shell.router
        scaffold: app.shell.scaffold
        screens: app.shell.screens
        shiftBadge: app.shell.shiftBadge as ShiftBadgeViewModel
        notifications: app.shell.notifications as NotificationsViewModel
        tours: app.shell.tours as HelpCenterViewModel
    }

    // The idle warning covers the working screens, not the sign-in pages.
    IdleWarningOverlay {
        anchors.fill: parent
        z: 800
        staff: app.staff
        visible: staff !== null && staff.idleWarning && !(app.shell.router && app.shell.router.fullWindow)
    }
    // The takeover notice covers every screen, the PIN screen included.
    TakeoverNoticeOverlay {
        anchors.fill: parent
        z: 850
        staff: app.staff
    }
    PrivilegeDialog {
        vm: app.staff ? app.staff.privilegeDialog : null
    }

    // The root navigator: dialogs and sheets of every screen open above this.
    Item {
        id: overlay
        objectName: "rootOverlay"
        anchors.fill: parent
        z: 900
        Component.onCompleted: app.shell.dialogs.attach(overlay)
        Component.onDestruction: if (app.shell.dialogs) app.shell.dialogs.detach(overlay)
    }
    // A tour step's spotlight and hint card, above the dialogs it may point into.
    TourOverlayHost {
        anchors.fill: parent
        z: 950
    }
}
