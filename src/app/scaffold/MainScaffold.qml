pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The frame around every working screen: the navigation rail on the left; the top bar, the status
// banners and the page on the right. The pages of the stack stay loaded; the topmost one shows.
Rectangle {
    id: scaffold
    objectName: "mainScaffold"
    property MainScaffoldModel model
    property ScreenFactory screens
    property var pages: []

    // Slots that the features which bring them fill: the bell and the help button of the top bar,
    // the staff member's shift badge, and the banners and overlays of the page.
    property Component bell: null
    property Component help: null
    property Component shiftBadge: null
    property list<Component> banners
    property list<Component> pageOverlays
    // Above the whole frame, the top bar included (the toasts of new notices and their drawer); it
    // fills the frame itself.
    property Component windowOverlay: null

    color: Theme.pageBackground

    NavRail {
        id: rail
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        items: scaffold.model ? scaffold.model.railItems : []
        selectedIndex: scaffold.model ? scaffold.model.selectedIndex : 0
        onChosen: (index) => scaffold.model.choose(index)
    }

    Column {
        id: pageColumn
        anchors.left: rail.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        TopBar {
            id: topBar
            width: parent.width
            model: scaffold.model
            bell: scaffold.bell
            help: scaffold.help
            shiftBadge: scaffold.shiftBadge
        }
        PrimaryDisconnectedBanner {
            x: Ui.w(16)
            width: parent.width - Ui.w(32)
            connected: scaffold.model ? scaffold.model.primaryConnected : true
        }
        CloudUploadBanner {
            width: parent.width
            vm: scaffold.model ? scaffold.model.cloudUploadBanner as CloudUploadBannerViewModel : null
        }
        PrimaryLeaseLostBanner {
            width: parent.width
            vm: scaffold.model ? scaffold.model.leaseLostBanner as PrimaryLeaseLostBannerViewModel : null
        }
        Repeater {
            model: scaffold.banners
            delegate: Loader {
                required property var modelData
                width: pageColumn.width
                sourceComponent: modelData
            }
        }
        Item {
            id: pageArea
            objectName: "scaffoldPageArea"
            width: parent.width
            height: pageColumn.height - y
            clip: true
            // One host per stack level, kept while the stack keeps its depth: a new location on a level
            // reaches its host, which decides whether its screen is made anew.
            Repeater {
                model: scaffold.pages.length
                delegate: PageHost {
                    required property int index
                    anchors.fill: parent
                    page: index < scaffold.pages.length ? scaffold.pages[index] : null
                    screens: scaffold.screens
                    visible: index === scaffold.pages.length - 1
                }
            }
            Repeater {
                model: scaffold.pageOverlays
                delegate: Loader {
                    required property var modelData
                    anchors.fill: parent
                    sourceComponent: modelData
                }
            }
        }
    }

    // A Repeater of one, not a Loader: Qt 6.4's Loader refuses a component of a bound file.
    Repeater {
        model: scaffold.windowOverlay !== null ? 1 : 0
        delegate: scaffold.windowOverlay
    }
}
