import QtQuick
import Glimmerpad

// "/privilege-required": an empty page behind the privilege dialog. A grant goes to the return
// location; a refusal goes back, or to the dashboard when there is nothing to go back to.
Rectangle {
    id: screen
    objectName: "privilegeRequiredScreen"
    required property AppRouter router
    required property var arguments
    required property StaffSessionModel staff

    color: Theme.pageBackground

    // The page asks once, as soon as it is on screen: on the event loop's next turn after it is made.
    Timer {
        running: true
        interval: 0
        onTriggered: screen.staff.privilegeDialog.askForRoute(screen.arguments.permission, screen.arguments["return"])
    }

    Connections {
        target: screen.staff.privilegeDialog
        function onRouteAnswered(granted, returnLocation) {
            if (granted)
                screen.router.go(returnLocation)
            else if (screen.router.pages.length > 1)
                screen.router.back()
            else
                screen.router.go("/dashboard")
        }
    }
}
