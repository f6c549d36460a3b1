pragma ComponentBehavior: Bound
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
    property ShiftBadgeViewModel shiftBadge
    property NotificationsViewModel notifications
    property HelpCenterViewModel tours

    readonly property var pages: router ? router.pages : []
    readonly property var scaffoldPages: pages.filter(p => p.level !== "fullWindow")
    readonly property var topPage: pages.length > 0 ? pages[pages.length - 1] : null
    readonly property bool fullWindow: topPage !== null && topPage.level === "fullWindow"

    // Repeaters of one rather than Loaders: Qt 6.4's Loader builds its item in a context of its
    // own, which a bound component refuses. A dropped delegate runs its bindings until it is
    // deleted, so each is handed no pages once the other one shows: it builds no screen meanwhile.
    Repeater {
        model: view.fullWindow ? 1 : 0
        delegate: PageHost {
            anchors.fill: parent
            page: view.fullWindow ? view.topPage : null
            screens: view.screens
        }
    }

    Repeater {
        model: view.topPage !== null && !view.fullWindow ? 1 : 0
        delegate: MainScaffold {
            anchors.fill: parent
            model: view.scaffold
            screens: view.screens
            pages: view.fullWindow ? [] : view.scaffoldPages
            shiftBadge: shiftBadgeSlot
            bell: view.notifications ? bellSlot : null
            help: view.tours ? helpSlot : null
            windowOverlay: view.notifications ? noticeLayerSlot : null
        }
    }

    Component {
        id: bellSlot
        NotificationBell { vm: view.notifications }
    }
    Component {
        id: helpSlot
        HelpButton { vm: view.tours }
    }
    Component {
        id: noticeLayerSlot
        Item {
            anchors.fill: parent
            z: 10
            NotificationToastHost { anchors.fill: parent; vm: view.notifications }
            NotificationDrawer { anchors.fill: parent; vm: view.notifications }
        }
    }

    Component {
        id: shiftBadgeSlot
        ShiftBadge { vm: view.shiftBadge }
    }
}
