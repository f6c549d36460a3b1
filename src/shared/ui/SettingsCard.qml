import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A rounded panel around its content. With `tappable` a touch marks it pressed (a highlighted
// background and an accent border) and lifting the finger runs `tapped`; a touch that slides away or
// turns into a scroll only clears the mark. Without it the card reacts to nothing.
Rectangle {
    id: card
    property bool tappable: false
    property real padding: Ui.r(Theme.spaceLg)
    default property alias content: inner.data
    readonly property bool pressed: area.pressed && area.containsMouse
    signal tapped()

    Layout.fillWidth: true
    implicitWidth: inner.implicitWidth + 2 * padding
    implicitHeight: inner.implicitHeight + 2 * padding
    radius: Ui.r(Theme.radiusXl)
    color: pressed ? Theme.softAccentFill : Theme.cardSurface
    border.width: 1
    border.color: pressed ? Theme.accent : Theme.cardOutline
    Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 120 } }
    Behavior on border.color { enabled: Theme.animateChanges; ColorAnimation { duration: 120 } }

    MouseArea {
        id: area
        objectName: "settingsCardArea"
        anchors.fill: parent
        enabled: card.tappable
        onClicked: card.tapped()
    }
    ColumnLayout {
        id: inner
        // Placed, not anchored: its height follows its content, and the card's follows it.
        x: card.padding
        y: card.padding
        width: parent.width - 2 * card.padding
        spacing: Ui.h(Theme.spaceSm)
    }
}
