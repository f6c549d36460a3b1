import QtQuick
import QtQuick.Controls
import Glimmerpad

// The Void or Refund button of a card sale that can still be reversed; in its place this device's
// note about an unrecorded card refund of the ticket, or the primary's hold notice. Nothing while
// the staff member may not reverse it or its state is still being read.
Item {
    id: place
    objectName: "cardReversalButtonPlace"
    required property CardReversalPanel vm
    implicitHeight: vm.state === "button" ? button.implicitHeight
                   : vm.state === "localNote" ? localNote.implicitHeight
                   : vm.state === "holdNote" ? holdNote.implicitHeight : 0
    visible: vm.state !== "hidden"

    Rectangle {
        id: button
        objectName: "cardReversalButton"
        width: parent.width
        visible: place.vm.state === "button"
        enabled: !place.vm.busy
        implicitHeight: Ui.h(50)
        radius: Ui.r(Theme.radiusLg)
        color: Theme.destructiveAction
        Row {
            anchors.centerIn: parent
            spacing: Ui.w(Theme.spaceXs)
            BusyIndicator {
                objectName: "cardReversalSpinner"
                visible: place.vm.fetching
                running: visible
                width: Ui.r(18); height: Ui.r(18)
                anchors.verticalCenter: parent.verticalCenter
            }
            AppIcon {
                visible: !place.vm.fetching && place.vm.isVoid
                name: "block"
                size: Ui.r(18)
                color: Theme.onError
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "cardReversalButtonLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: place.vm.label
                textFormat: Text.PlainText
                color: Theme.onError
                font: Theme.font("labelStrong", Ui.sx)
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: parent.enabled
            onClicked: place.vm.press()
        }
    }
    Text {
        id: localNote
        objectName: "cardReversalLocalNote"
        width: parent.width
        visible: place.vm.state === "localNote"
        text: place.vm.localNote
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.warning
        font: Theme.font("caption", Ui.sx)
    }
    CardReversalHoldNote {
        id: holdNote
        width: parent.width
        visible: place.vm.state === "holdNote" && showing
        vm: place.vm.holdNote
    }
}
