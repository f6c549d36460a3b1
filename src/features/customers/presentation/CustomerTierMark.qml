import QtQuick
import Glimmerpad

// A tier's mark in a 30 × 30 slot: a medal for the named metals, the star circle in the tier's own
// colours for any other name. Gold may be drawn larger than its slot, centred on it.
Item {
    id: mark
    // "bronze", "silver", "gold", "platinum" or "other".
    property string artwork: "other"
    property color ink: Theme.accent
    property color fill: Theme.softAccentFill
    // Gold's size in the card's tier line (58) or on the ladder (30).
    property real goldSide: Ui.r(30)
    width: Ui.r(30); height: width
    readonly property bool metal: artwork !== "other"
    readonly property real side: artwork === "gold" ? goldSide : width

    Rectangle {
        anchors.centerIn: parent
        width: mark.side; height: width; radius: width / 2
        color: mark.metal ? mark.ink : mark.fill
        border.width: mark.metal ? Math.max(1, width / 12) : 0
        border.color: Theme.withAlpha(mark.fill, 0.9)
        Rectangle {
            visible: mark.metal
            anchors.centerIn: parent
            width: parent.width * 0.62; height: width; radius: width / 2
            color: Theme.clear
            border.width: Math.max(1, parent.width / 20)
            border.color: Theme.withAlpha(mark.fill, 0.7)
        }
        AppIcon {
            anchors.centerIn: parent
            name: "star"
            color: mark.metal ? mark.fill : mark.ink
            size: mark.metal ? parent.width * 0.42 : Ui.r(14)
        }
    }
}
