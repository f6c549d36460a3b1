import QtQuick
import Glimmerpad

// Holds the application's content and, at its bottom-left corner, a one-pixel focus target that
// draws nothing: focus taken away from a text field lands here, not on a field of another screen.
FocusScope {
    id: anchorRoot
    property WindowsKeyboardGuard guard
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }

    FocusScope {
        id: focusAnchor
        objectName: "keyboardFocusAnchor"
        visible: anchorRoot.guard !== null
        x: 0
        y: anchorRoot.height - 1
        width: 1
        height: 1
        activeFocusOnTab: false
        Accessible.name: ""
        Component.onCompleted: if (anchorRoot.guard) anchorRoot.guard.anchor = focusAnchor
    }
    onGuardChanged: if (guard) guard.anchor = focusAnchor
}
