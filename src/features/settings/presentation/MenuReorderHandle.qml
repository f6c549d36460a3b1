import QtQuick
import Glimmerpad

// The drag handle of a row of a reorderable list: pressing it asks the list, at once (no long
// press), to start dragging the row at `index`.
MenuDragHandle {
    id: reorder
    property int index: -1
    signal dragStarted(int index)

    MouseArea {
        objectName: "menuReorderHandleArea"
        anchors.centerIn: parent
        width: Math.max(parent.width, Ui.r(48))
        height: Math.max(parent.height, Ui.r(48))
        onPressed: { AppHaptics.selectionClick(); reorder.dragStarted(reorder.index) }
    }
}
