pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The front desk: the queue, the catalogue with the status strips, and the cart, in the store's
// vertical or horizontal layout.
Item {
    id: screen
    objectName: "dashboardScreen"
    required property FrontDeskViewModel vm
    required property CataloguePanelViewModel catalogue
    required property CartPanelViewModel cart
    property var router: null

    readonly property bool cartEmpty: screen.vm.cartEmpty

    AmbientBackground { anchors.fill: parent }

    BusyIndicator {
        objectName: "dashboardLayoutLoading"
        anchors.centerIn: parent
        width: Ui.r(28); height: width
        visible: !screen.vm.layoutKnown
        running: visible
    }

    // Only the store's layout is made: the other would build a second catalogue and queue for nothing.
    // Repeaters of one make the parts that come and go (Qt 6.4's Loader refuses a bound component).
    Repeater {
        model: screen.vm.layoutKnown && !screen.vm.horizontal ? 1 : 0
        delegate: verticalLayout
    }
    Repeater {
        model: screen.vm.layoutKnown && screen.vm.horizontal ? 1 : 0
        delegate: horizontalLayout
    }

    // Vertical: the band on top, collapsed while the cart holds lines; the catalogue and the cart below.
    Component {
        id: verticalLayout
        Item {
            objectName: "dashboardVertical"
            anchors.fill: parent
            FrontDeskQueueBand {
                id: band
                vm: screen.vm
                width: parent.width
                height: screen.cartEmpty ? Ui.h(200) : 0
                visible: height > 0
                Behavior on height { enabled: Theme.animateChanges; NumberAnimation { duration: 260; easing.type: screen.cartEmpty ? Easing.InCubic : Easing.OutCubic } }
            }
            Item {
                anchors.top: band.bottom; anchors.bottom: parent.bottom
                width: parent.width
                CataloguePanel {
                    anchors.left: parent.left; anchors.top: parent.top; anchors.bottom: parent.bottom
                    anchors.right: cartBox.left
                    vm: screen.catalogue
                    statusStrips: [
                        FrontDeskStaffStrip { width: parent ? parent.width : 0; vm: screen.vm },
                        FrontDeskResourceStrip { width: parent ? parent.width : 0; vm: screen.vm }
                    ]
                    hideCart: true
                }
                Item {
                    id: cartBox
                    anchors.right: parent.right; anchors.top: parent.top; anchors.bottom: parent.bottom
                    width: screen.cartEmpty ? 0 : Ui.w(340)
                    Behavior on width { enabled: Theme.animateChanges; NumberAnimation { duration: 260; easing.type: screen.cartEmpty ? Easing.InCubic : Easing.OutCubic } }
                    clip: true
                    // Made with the first line: an empty cart shows nothing here.
                    Repeater {
                        model: screen.cartEmpty ? 0 : 1
                        delegate: CartPanel {
                            anchors.fill: parent
                            anchors.margins: Ui.w(10)
                            vm: screen.cart
                        }
                    }
                }
            }
        }
    }

    // Horizontal: the queue panel at the left while the cart is empty; the catalogue shows the cart itself.
    Component {
        id: horizontalLayout
        Item {
            objectName: "dashboardHorizontal"
            anchors.fill: parent
            FrontDeskQueuePanel {
                id: queuePanel
                vm: screen.vm
                height: parent.height
                width: screen.cartEmpty ? Ui.w(360) : 0
                visible: width > 0
                Behavior on width { enabled: Theme.animateChanges; NumberAnimation { duration: 260; easing.type: screen.cartEmpty ? Easing.OutCubic : Easing.InCubic } }
            }
            CataloguePanel {
                anchors.left: queuePanel.right; anchors.right: parent.right
                height: parent.height
                vm: screen.catalogue
                statusStrips: [
                    FrontDeskStaffStrip { width: parent ? parent.width : 0; vm: screen.vm },
                    FrontDeskResourceStrip { width: parent ? parent.width : 0; vm: screen.vm }
                ]
                cart: screen.cart
            }
        }
    }
}
