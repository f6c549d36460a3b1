pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The frame of one row of a catalogue list: a stripe in the accent at the leading edge, a rounded
// bordered card on the surface, and the caller's content row beside the stripe. A deactivated item
// is drawn at 72 %; reorder mode takes an accent border and a soft accent shadow. The card runs
// `tapped` only while `tapEnabled` (a list in reorder mode passes false, so the card is inert).
// While its row is dragged the card is `lifted`: it follows `dragOffset` above the others with a
// soft dark shadow; another row's card moves by `room` to make way for the dragged one.
Item {
    id: shell
    property color accent: Theme.menuServiceAccent
    property bool active: true
    property bool reorderMode: false
    property bool tapEnabled: true
    property bool lifted: false
    property real dragOffset: 0
    property real room: 0
    // Whether a change of `room` glides (during a drag) or jumps (when the list takes its new order).
    property bool roomAnimated: false
    default property alias content: row.data
    signal tapped()

    property real roomShown: room
    Behavior on roomShown { enabled: shell.roomAnimated && Theme.animateChanges; NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
    z: lifted ? 2 : 0
    transform: Translate { y: shell.lifted ? shell.dragOffset : shell.roomShown }

    implicitWidth: row.implicitWidth + Ui.w(33)
    implicitHeight: Math.max(Ui.h(72), row.implicitHeight + Ui.h(24))
    opacity: active ? 1 : 0.72
    Behavior on opacity { enabled: Theme.animateChanges; NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

    // The shadow of reorder mode: under the software renderer a blur does not draw, so a tinted
    // copy of the card two units down stands in for it.
    Rectangle {
        objectName: "menuCardShadow"
        x: 0
        y: Ui.h(2)
        width: parent.width
        height: parent.height
        radius: card.radius
        color: Theme.withAlpha(shell.accent, 0.12)
        opacity: shell.reorderMode ? 1 : 0
        Behavior on opacity { enabled: Theme.animateChanges; NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
    }
    // The lifted card's shadow: two widening layers of the theme's shadow stand in for a blur,
    // which the software renderer does not draw.
    Item {
        objectName: "menuCardLift"
        anchors.fill: parent
        opacity: shell.lifted ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { enabled: Theme.animateChanges; NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        Rectangle {
            x: -Ui.r(6)
            y: Ui.h(5) - Ui.r(6)
            width: shell.width + Ui.r(12)
            height: shell.height + Ui.r(12)
            radius: card.radius + Ui.r(6)
            color: Theme.withAlpha(Theme.shadow, 0.1)
        }
        Rectangle {
            x: -Ui.r(2)
            y: Ui.h(5) - Ui.r(2)
            width: shell.width + Ui.r(4)
            height: shell.height + Ui.r(4)
            radius: card.radius + Ui.r(2)
            color: Theme.withAlpha(Theme.shadow, 0.14)
        }
    }
    // The stripe is the card's own colour at its leading edge: the surface covers the rest, so the
    // stripe follows the rounded corners.
    Rectangle {
        id: card
        anchors.fill: parent
        radius: Ui.r(Theme.radiusXl)
        color: stripe.color
        Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
        clip: true

        QtObject {
            id: stripe
            readonly property real width: Ui.w(5)
            readonly property color color: !shell.active ? Theme.withAlpha(Theme.text, 0.15)
                                          : Theme.withAlpha(shell.accent, shell.reorderMode ? 1 : 0.7)
        }
        Rectangle {
            x: stripe.width
            width: parent.width - stripe.width
            height: parent.height
            radius: card.radius
            color: Theme.cardSurface
        }
        Rectangle {
            x: stripe.width
            width: card.radius
            height: parent.height
            color: Theme.cardSurface
        }
        Rectangle {
            anchors.fill: parent
            radius: card.radius
            color: Theme.withAlpha(shell.accent, 0.08)
            visible: tapArea.pressed
        }
        Rectangle {
            objectName: "menuCardFrame"
            anchors.fill: parent
            radius: card.radius
            color: Theme.clear
            border.width: 1
            border.color: shell.reorderMode ? Theme.withAlpha(shell.accent, 0.45) : Theme.withAlpha(Theme.text, 0.12)
            Behavior on border.color { enabled: Theme.animateChanges; ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
        }
        // Below the content, so the row's own buttons take their taps first.
        MouseArea {
            id: tapArea
            objectName: "menuCardTapArea"
            anchors.fill: parent
            enabled: shell.tapEnabled
            onClicked: shell.tapped()
        }
        // The caller's content row, as wide as the card beside the stripe.
        Item {
            id: row
            anchors { left: parent.left; leftMargin: stripe.width + Ui.w(14); right: parent.right; rightMargin: Ui.w(Theme.spaceMd);
                      verticalCenter: parent.verticalCenter }
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
            height: implicitHeight
        }
    }
}
