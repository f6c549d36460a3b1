import QtQuick
import Glimmerpad

// One page of the router: its screen when the screen is built, the roadmap page of a planned
// settings page, or a plain page that says the screen is not available yet. A built screen gets
// its required properties from the screen factory, which makes them from the container as the
// route table's row says; a new location or new arguments make the screen anew, unless the screen
// on show takes new arguments itself (`takesArguments` and `takeArguments(args)`): it then keeps
// what it shows and is handed them.
Item {
    id: host
    required property var page
    required property ScreenFactory screens

    readonly property bool planned: page !== null && page.backlog !== undefined
    readonly property string source: page !== null && !planned ? page.component : ""
    // What the screen on show was made for.
    property string shownFor: ""

    // What the screen on show was made for, without its arguments.
    property string shownPlace: ""

    function show() {
        // Read from the page itself: the properties bound to it may not have followed it yet.
        const planned = page !== null && page.backlog !== undefined
        const source = page !== null && !planned ? page.component : ""
        // The stack level and the route, whatever the location's query says.
        const place = source + "|" + (page ? String(page.key).split("|")[0] + "|" + page.route : "")
        const key = source + "|" + (page ? page.key + "|" + JSON.stringify(page.arguments) : "")
        if (key === shownFor)
            return
        const screen = screenLoader.item
        if (place === shownPlace && source.length > 0 && screen && screen.takesArguments === true) {
            shownFor = key
            screen.takeArguments(page.arguments)
            return
        }
        shownFor = key
        shownPlace = place
        if (source.length === 0) {
            screenLoader.source = ""
            host.screens.release(screenLoader)
            return
        }
        screenLoader.setSource(source, host.screens.propertiesFor(host.page, screenLoader))
        host.screens.settle(screenLoader)
    }
    onPageChanged: show()
    Component.onCompleted: show()

    Loader {
        id: screenLoader
        objectName: "pageHostScreen"
        anchors.fill: parent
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
        router: host.screens ? host.screens.router : null
    }
}
