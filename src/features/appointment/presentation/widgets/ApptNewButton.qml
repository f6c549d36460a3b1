pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// "New Appointment" with a plus, or the plus alone in a 48 square when the label and 66 more do not
// fit the width it is given (the label then is its tooltip).
Rectangle {
    id: button
    objectName: "apptNewButton"
    // The width it may take.
    property real available: implicitWidth
    readonly property string label: Loc.tr3("New Appointment", "新增預約", "新增预约")
    readonly property bool showsLabel: measure.advanceWidth + 66 <= available
    signal tapped()

    implicitWidth: measure.advanceWidth + 66
    height: Ui.h(48)
    radius: Ui.r(12)
    color: ApptLook.primaryFill
    opacity: area.pressed ? 0.85 : 1
    Accessible.role: Accessible.Button
    Accessible.name: label
    ToolTip.visible: !showsLabel && area.containsMouse
    ToolTip.text: label

    TextMetrics {
        id: measure
        text: button.label
        font: Theme.font("labelStrong", Ui.sx)
    }
    Row {
        anchors.centerIn: parent
        spacing: Ui.w(8)
        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "plus"; color: ApptLook.primaryInk; size: Ui.r(20) }
        Text {
            objectName: "apptNewButtonLabel"
            anchors.verticalCenter: parent.verticalCenter
            visible: button.showsLabel
            text: button.label
            textFormat: Text.PlainText
            color: ApptLook.primaryInk
            font: measure.font
        }
    }
    MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; onClicked: button.tapped() }
}
