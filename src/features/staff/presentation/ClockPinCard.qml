pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The clock PIN card: any staff member types their own PIN to clock in or out.
Rectangle {
    id: card
    required property ClockPinDialogViewModel vm
    objectName: "clockPinCard"

    width: Ui.w(360)
    height: column.implicitHeight + Ui.h(48)
    radius: Ui.r(20)
    color: Theme.cardSurface
    border.width: 1
    border.color: Theme.cardOutline

    property real shakeOffset: 0
    transform: Translate { x: card.shakeOffset }
    SequentialAnimation {
        id: shake
        NumberAnimation { target: card; property: "shakeOffset"; to: card.width * 0.025; duration: 70; easing.type: Easing.InOutQuad }
        NumberAnimation { target: card; property: "shakeOffset"; to: -card.width * 0.025; duration: 140; easing.type: Easing.InOutQuad }
        NumberAnimation { target: card; property: "shakeOffset"; to: card.width * 0.025; duration: 140; easing.type: Easing.InOutQuad }
        NumberAnimation { target: card; property: "shakeOffset"; to: 0; duration: 70; easing.type: Easing.InOutQuad }
    }
    Connections {
        target: card.vm
        function onRejected() { AppHaptics.heavyImpact(); shake.restart() }
    }

    Column {
        id: column
        anchors.centerIn: parent
        width: parent.width - Ui.w(48)
        spacing: Ui.h(12)

        Text {
            objectName: "clockPinTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Loc.tr3("Clock In / Out", "打卡上 / 下班", "打卡上 / 下班")
            color: Theme.text
            font: Theme.font("dialogTitle", Ui.sx)
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Loc.tr3("Enter your 4-digit PIN", "輸入 4 位數 PIN", "输入 4 位数 PIN")
            color: Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        Row {
            objectName: "clockPinDots"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Ui.w(14)
            Repeater {
                model: 4
                Rectangle {
                    required property int index
                    width: Ui.r(14); height: width; radius: width / 2
                    color: index < card.vm.filledCount ? (card.vm.error ? Theme.error : Theme.accent) : Theme.clear
                    border.width: 1.5
                    border.color: card.vm.error ? Theme.error : Theme.controlOutline
                }
            }
        }
        Text {
            objectName: "clockPinError"
            width: parent.width
            height: Ui.h(36)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            text: card.vm.errorText
            color: Theme.error
            opacity: card.vm.error ? 1 : 0
            Behavior on opacity { enabled: Theme.animateChanges; NumberAnimation { duration: 220 } }
            font: Theme.font("bodyMedium", Ui.sx)
        }
        Rectangle { width: parent.width; height: 1; color: Theme.divider }
        Item {
            width: parent.width
            height: keys.implicitHeight
            Grid {
                id: keys
                objectName: "clockPinKeys"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: !card.vm.busy
                columns: 3
                spacing: Ui.r(12)
                Repeater {
                    model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "0", "⌫"]
                    NumpadKey {
                        required property string modelData
                        label: modelData
                        onTapped: l => {
                            if (l === "C") card.vm.clear()
                            else if (l === "⌫") { AppHaptics.selectionClick(); card.vm.backspace() }
                            else { AppHaptics.selectionClick(); card.vm.digit(l) }
                        }
                    }
                }
            }
            BusyIndicatorDots { anchors.centerIn: parent; visible: card.vm.busy }
        }
        KitButton {
            objectName: "clockPinCancel"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Loc.tr3("Cancel", "取消", "取消")
            enabled: !card.vm.busy
            onClicked: card.vm.cancel()
        }
    }
}
