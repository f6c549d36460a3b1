pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// A label, steps of -15 and -5 minutes, the value, steps of +5 and +15. It keeps no value of its
// own: the dialog that places it applies each step and its bounds.
Row {
    id: stepper
    property string label
    property string value
    property string keyBase
    property bool enabled: true
    property bool valueTappable: false
    signal step(int minutes)
    signal tapValue()

    spacing: Ui.w(Theme.spaceSm)
    Text {
        width: Ui.w(80)
        anchors.verticalCenter: parent.verticalCenter
        text: stepper.label
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Repeater {
        model: [-15, -5]
        delegate: KitButton {
            id: entry9
            required property var modelData
            objectName: stepper.keyBase + entry9.modelData
            width: Ui.w(52)
            enabled: stepper.enabled
            text: "" + entry9.modelData
            onClicked: stepper.step(entry9.modelData)
        }
    }
    Rectangle {
        objectName: stepper.valueTappable ? stepper.keyBase + "Value" : ""
        width: Ui.w(104)
        height: Ui.h(52)
        radius: Ui.r(Theme.radiusLg)
        color: stepper.valueTappable ? Theme.inputFill : Theme.clear
        Text {
            anchors.centerIn: parent
            text: stepper.value
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("bodyStrong", Ui.sx)
        }
        MouseArea {
            anchors.fill: parent
            enabled: stepper.enabled && stepper.valueTappable
            onClicked: stepper.tapValue()
        }
    }
    Repeater {
        model: [5, 15]
        delegate: KitButton {
            id: entry10
            required property var modelData
            objectName: stepper.keyBase + "+" + entry10.modelData
            width: Ui.w(52)
            enabled: stepper.enabled
            text: "+" + entry10.modelData
            onClicked: stepper.step(entry10.modelData)
        }
    }
}
