import QtQuick
import Glimmerpad

// One page of the router: its screen when the screen is built, the roadmap page of a planned
// settings page, or a plain page that says the screen is not available yet.
Item {
    id: host
    property var page
    property AppRouter router
    property StaffSessionModel staff

    readonly property bool planned: page !== null && page.backlog !== undefined
    readonly property string source: page !== null && !planned ? page.component : ""

    Loader {
        id: screenLoader
        anchors.fill: parent
        active: host.source.length > 0
        source: host.source
        onLoaded: {
            if (item.hasOwnProperty("router"))
                item.router = host.router
            if (item.hasOwnProperty("arguments"))
                item.arguments = host.page.arguments
            if (item.hasOwnProperty("staff"))
                item.staff = host.staff
        }
    }
    BacklogScreen {
        anchors.fill: parent
        visible: host.planned
        backlog: host.planned ? host.page.backlog : null
    }
    NotAvailablePage {
        anchors.fill: parent
        visible: host.page !== null && !host.planned && host.source.length === 0
        title: host.page ? host.page.title : null
    }
}
