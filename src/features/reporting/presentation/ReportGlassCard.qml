import QtQuick
import Glimmerpad

// The frosted card that holds a report section's rows: translucent fill, thin border, soft shadow.
Item {
    id: card
    property real cornerRadius: 12
    property real inset: 0
    default property alias content: inner.data
    implicitHeight: inner.childrenRect.height + 2 * inset
    implicitWidth: parent ? parent.width : 0

    Rectangle {
        // The soft shadow below the card.
        anchors.fill: face
        anchors.topMargin: Ui.h(3)
        anchors.bottomMargin: -Ui.h(3)
        radius: face.radius
        color: Theme.reportCardShadow
    }
    Rectangle {
        id: face
        anchors.fill: parent
        radius: Ui.r(card.cornerRadius)
        color: Theme.reportCardFill
        border.width: 1
        border.color: Theme.reportCardBorder
        clip: true
        Item {
            id: inner
            x: card.inset
            y: card.inset
            width: parent.width - 2 * card.inset
            height: parent.height - 2 * card.inset
        }
    }
}
