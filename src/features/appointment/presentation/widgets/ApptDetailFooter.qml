pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// What can happen next to the appointment, chosen by its status; a progress indicator while an
// operation runs. Nothing when the status offers nothing.
Item {
    id: footer
    required property ApptDetailViewModel vm
    readonly property var model: footer.vm.footer
    readonly property string kind: footer.model.kind || "none"
    readonly property bool shown: footer.model.busy === true || footer.kind !== "none"

    implicitHeight: shown ? Ui.h(12) + content.implicitHeight : 0
    visible: shown

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: Theme.divider
    }
    Item {
        id: content
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        implicitHeight: Ui.h(56)
        BusyIndicator {
            objectName: "apptDetailBusy"
            anchors.centerIn: parent
            visible: footer.model.busy === true
            running: visible
        }
    }
}
