import QtQuick
import QtQuick.Controls
import Glimmerpad

// Marks an appointment whose customer asked online to move it and is waiting for an answer: a
// calendar with a repeat arrow in the attention colour, named for assistive technology. Nothing
// without a pending request.
Item {
    id: badge
    objectName: "apptPendingRescheduleBadge"
    // The appointment has a pending reschedule request.
    property bool pending: false
    property real size: 14
    readonly property string label: Loc.tr3("Online reschedule request pending", "線上改期申請待處理", "线上改期申请待处理")

    implicitWidth: pending ? size : 0
    implicitHeight: pending ? size : 0
    width: implicitWidth
    height: implicitHeight
    Accessible.role: Accessible.Indicator
    Accessible.name: pending ? label : ""
    Accessible.ignored: !pending

    AppIcon {
        visible: badge.pending
        anchors.fill: parent
        name: "event-repeat"
        size: badge.size
        color: Theme.warning
        Accessible.ignored: true
    }
    MouseArea { id: hover; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
    ToolTip.visible: badge.pending && hover.containsMouse
    ToolTip.text: badge.label
}
