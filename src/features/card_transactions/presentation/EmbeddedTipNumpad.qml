pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// The tip keypad of the batch panel: its caption, the amount, twelve keys and Save.
ColumnLayout {
    id: pad
    objectName: "embeddedTipNumpad"
    required property CardTipEntry vm
    spacing: Ui.h(Theme.spaceMd)

    component TipNumpadKey: Rectangle {
        id: key
        property string label
        property bool disabled: false
        objectName: "tipKey_" + (label === "⌫" ? "backspace" : label)
        Layout.fillWidth: true
        Layout.preferredHeight: Ui.h(48)
        radius: Ui.r(Theme.radiusMd)
        color: disabled ? Theme.innerControlFill : Theme.raisedFill
        border.width: 1
        border.color: Theme.controlOutline
        scale: area.pressed && !disabled ? 0.92 : 1
        Behavior on scale { enabled: Theme.animateChanges; NumberAnimation { duration: 80 } }
        Text {
            anchors.centerIn: parent
            visible: key.label !== "⌫"
            text: key.label
            color: key.disabled ? Theme.hintText : Theme.controlText
            font: Theme.font("numpadDigit", Ui.sx)
        }
        AppIcon {
            anchors.centerIn: parent
            visible: key.label === "⌫"
            name: "backspace"
            color: key.disabled ? Theme.hintText : Theme.error
            size: Ui.r(22)
        }
        MouseArea {
            id: area
            anchors.fill: parent
            enabled: !key.disabled
            onClicked: {
                AppHaptics.lightImpact()
                pad.vm.key(key.label)
            }
        }
    }

    Text {
        objectName: "tipNumpadCaption"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: pad.vm.caption
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("captionStrong", Ui.sx)
    }
    Text {
        objectName: "tipNumpadAmount"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: pad.vm.amountText
        textFormat: Text.PlainText
        color: Theme.text
        font: Theme.font("amountDisplay", Ui.sx)
    }
    GridLayout {
        Layout.fillWidth: true
        columns: 3
        rowSpacing: Ui.h(Theme.spaceSm)
        columnSpacing: Ui.w(Theme.spaceSm)
        Repeater {
            model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "0", "⌫"]
            delegate: TipNumpadKey {
                required property string modelData
                label: modelData
                disabled: (modelData === "C" || modelData === "⌫") && pad.vm.entryEmpty
            }
        }
    }
    Rectangle {
        id: saveButton
        objectName: "tipNumpadSave"
        Layout.fillWidth: true
        Layout.preferredHeight: Ui.h(48)
        radius: Ui.r(Theme.radiusMd)
        color: Theme.accent
        opacity: pad.vm.savingTip ? 0.6 : 1
        Text {
            anchors.centerIn: parent
            visible: !pad.vm.savingTip
            text: pad.vm.saveLabel
            textFormat: Text.PlainText
            color: Theme.onPrimary
            font: Theme.font("rowAction", Ui.sx)
        }
        BusyIndicator {
            objectName: "tipNumpadSaving"
            anchors.centerIn: parent
            visible: pad.vm.savingTip
            running: visible
            width: Ui.r(24)
            height: Ui.r(24)
        }
        MouseArea {
            anchors.fill: parent
            enabled: !pad.vm.savingTip
            onClicked: pad.vm.save()
        }
    }
}
