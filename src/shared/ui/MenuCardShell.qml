import QtQuick
import Glimmerpad

// The frame of one row of a catalogue list: a stripe in the accent at the leading edge, a rounded
// bordered card on the surface, and the caller's content row beside the stripe. A deactivated item
// is drawn at 72 %; reorder mode takes an accent border and a soft accent shadow. The card runs
// `tapped` only while `tapEnabled` (a list in reorder mode passes false, so the card is inert).
Item {
    id: shell
    property color accent: Theme.menuServiceAccent
    property bool active: true
    property bool reorderMode: false
    property bool tapEnabled: true
    default property alias content: row.data
    signal tapped()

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
