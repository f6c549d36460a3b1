pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// One of an appointment's action buttons: an icon and a label, centred. The primary one is filled
// in the calendar's colour; the others are tinted with their own colour and outlined in it.
Item {
    id: button
    objectName: "apptActionButton"
    property string label
    // A name of the kit's icons (AppIcon).
    property string icon
    property color color: Theme.accent
    property bool isPrimary: false
    readonly property color ink: isPrimary ? ApptLook.primaryInk : color
    signal tap()

    implicitWidth: content.implicitWidth + 2 * Ui.w(16)
    implicitHeight: Ui.h(56)
    opacity: enabled ? 1 : 0.45
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (button.enabled) button.tap()

    Rectangle {
        objectName: "apptActionButtonFill"
        anchors.fill: parent
        radius: Ui.r(8)
        color: button.isPrimary ? ApptLook.primaryFill : Theme.withAlpha(button.color, 0.1)
        border.width: button.isPrimary ? 0 : 1
        border.color: Theme.withAlpha(button.color, 0.3)
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: Ui.w(8)
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.icon.length > 0
            name: button.icon
            color: button.ink
            size: Ui.r(18)
        }
        Text {
            objectName: "apptActionButtonLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            textFormat: Text.PlainText
            maximumLineCount: 1
            color: button.ink
            font: Theme.font("leadStrong", Ui.sx)
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: button.tap()
    }
}
