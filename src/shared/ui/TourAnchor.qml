import QtQuick
import Glimmerpad

// A place a guided tour can point at, under its key, holding the child it shows unchanged. While
// it is on screen the engine's tour registry knows it; `tap` (a function, optional) does what a tap
// on the child would, for a tour step that presses it.
Item {
    id: anchor
    property string anchorKey
    property var tap: null
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    Item {
        id: holder
        anchors.fill: parent
    }
    property string registeredKey: ""
    function reRegister() {
        if (registeredKey !== "")
            TourRegistry.unregisterAnchor(registeredKey)
        registeredKey = anchorKey
        if (anchorKey !== "")
            TourRegistry.registerAnchor(anchorKey, anchor, tap)
    }
    onAnchorKeyChanged: if (completed) reRegister()
    onTapChanged: if (completed) reRegister()
    property bool completed: false
    Component.onCompleted: {
        completed = true
        reRegister()
    }
    Component.onDestruction: {
        if (registeredKey !== "")
            TourRegistry.unregisterAnchor(registeredKey)
    }
}
