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
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.20 : 0.06)
    }
    Rectangle {
        id: face
        anchors.fill: parent
        radius: Ui.r(card.cornerRadius)
        color: Theme.dark ? Qt.rgba(0x28 / 255, 0x25 / 255, 0x1F / 255, 0.75) : Qt.rgba(1, 1, 1, 0.72)
        border.width: 1
        border.color: Theme.dark ? Qt.rgba(0xC9 / 255, 0xA9 / 255, 0x6E / 255, 0.18) : Qt.rgba(1, 1, 1, 0.85)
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
