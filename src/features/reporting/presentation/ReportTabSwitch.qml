import QtQuick
import Glimmerpad

// The content of a section's tab: when the tab changes, the new content fades in over 220 ms
// (ease-out cubic) as it slides in from 6 % of its width to the right, clipped to its box. The
// content before is not kept on screen meanwhile; any other change shows at once.
Item {
    id: holder
    // The tab shown; a new one starts the entrance.
    required property string tab
    default property alias content: inner.data
    width: parent ? parent.width : implicitWidth
    implicitHeight: inner.childrenRect.height
    // Clipped while it slides: at rest a card's shadow below the box stays drawn.
    clip: entrance.running

    // The first content shows at once; only a later tab comes in.
    property bool shown: false
    Component.onCompleted: shown = true
    onTabChanged: if (shown && Theme.animateChanges) entrance.restart()

    ParallelAnimation {
        id: entrance
        NumberAnimation { target: inner; property: "opacity"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic }
        NumberAnimation { target: inner; property: "x"; from: holder.width * 0.06; to: 0; duration: 220; easing.type: Easing.OutCubic }
    }

    Item {
        id: inner
        objectName: "reportTabContent"
        width: holder.width
        height: childrenRect.height
    }
}
