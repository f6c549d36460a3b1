import QtQuick
import Glimmerpad

// The pages of the router's stack: a full-window location alone, a working screen inside the main
// scaffold. Every page of the stack stays loaded; the topmost one shows.
Item {
    id: view
    objectName: "routerView"
    property AppRouter router
    property MainScaffoldModel scaffold
    property ScreenFactory screens
    property QtObject shiftBadge

    readonly property var pages: router ? router.pages : []
    readonly property var scaffoldPages: pages.filter(p => p.level !== "fullWindow")
    readonly property var topPage: pages.length > 0 ? pages[pages.length - 1] : null

    Loader {
        anchors.fill: parent
        active: view.topPage !== null && view.topPage.level === "fullWindow"
        sourceComponent: PageHost {
            page: view.topPage
            screens: view.screens
        }
    }

    Loader {
        anchors.fill: parent
        active: view.topPage !== null && view.topPage.level !== "fullWindow"
        sourceComponent: MainScaffold {
            model: view.scaffold
            screens: view.screens
            pages: view.scaffoldPages
            shiftBadge: Component {
                ShiftBadge { vm: view.shiftBadge }
            }
        }
    }
}
