import QtQuick
import Glimmerpad

// "/privilege-required": an empty page behind the privilege dialog. A grant goes to the return
// location; a refusal goes back, or to the dashboard when there is nothing to go back to.
Rectangle {
    id: screen
    objectName: "privilegeRequiredScreen"
    property AppRouter router
    property var arguments
    property StaffSessionModel staff
    property bool asked: false

    color: Theme.pageBackground

    function askOnce() {
        if (asked || !staff || !arguments)
            return
        asked = true
        staff.privilegeDialog.askForRoute(arguments.permission, arguments["return"])
    }
    onStaffChanged: Qt.callLater(askOnce)
    onArgumentsChanged: Qt.callLater(askOnce)

    Connections {
        target: screen.staff ? screen.staff.privilegeDialog : null
        function onRouteAnswered(granted, returnLocation) {
            if (!screen.router)
                return
            if (granted)
                screen.router.go(returnLocation)
            else if (screen.router.pages.length > 1)
                screen.router.back()
            else
                screen.router.go("/dashboard")
        }
    }
}
