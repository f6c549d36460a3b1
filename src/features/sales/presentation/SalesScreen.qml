import QtQuick
import Glimmerpad

// The quick-sale page: the catalogue as a menu card beside the cart, from the rail to the checkout.
Rectangle {
    id: screen
    objectName: "salesScreen"
    required property CataloguePanelViewModel catalogue
    required property CartPanelViewModel cart
    property var router: null
    color: Theme.pageBackground

    Rectangle {
        id: menuCard
        objectName: "salesMenuCard"
        anchors.left: parent.left; anchors.top: parent.top; anchors.bottom: parent.bottom
        anchors.right: cartCard.left
        anchors.margins: Ui.w(16)
        radius: Ui.r(16)
        color: Theme.cardSurface
        border.width: 1; border.color: Theme.cardOutline
        CataloguePanel {
            anchors.fill: parent
            anchors.bottomMargin: Ui.h(8)
            vm: screen.catalogue
            hideCart: true
            hideStatusStrips: true
            solidCards: true
        }
    }
    CartPanel {
        id: cartCard
        anchors.right: parent.right; anchors.top: parent.top; anchors.bottom: parent.bottom
        anchors.topMargin: Ui.w(16); anchors.bottomMargin: Ui.w(16); anchors.rightMargin: Ui.w(16)
        width: Ui.w(360)
        solidCard: true
        vm: screen.cart
    }
}
