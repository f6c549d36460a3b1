pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// Under the status pill: the cash session's actions and, in shift mode, the "Time Clock" row that
// opens the clock roster.
BadgePopover {
    id: popover
    objectName: "sessionClockPopover"
    designWidth: 280
    // The cash session's actions while there is a session panel: the panel brings its own view
    // (`view`), which closes the popover through its `dismiss` signal. A Repeater over the panel
    // keeps the view's panel while the view goes.
    Repeater {
        model: popover.vm && popover.vm.sessionPanel ? [popover.vm.sessionPanel] : []
        delegate: Loader {
            id: panelView
            required property var modelData
            width: Ui.w(popover.designWidth) - Ui.r(28)
            Component.onCompleted: panelView.setSource(panelView.modelData.view, { "vm": panelView.modelData })
            Connections {
                target: panelView.item
                ignoreUnknownSignals: true
                function onDismiss() { popover.close() }
            }
        }
    }
    Rectangle {
        objectName: "sessionClockTimeClock"
        visible: popover.vm && popover.vm.timeClockVisible
        width: Ui.w(popover.designWidth) - Ui.r(28)
        height: Ui.h(44)
        radius: Ui.r(8)
        color: timeClockTap.pressed ? Theme.softAccentFill : Theme.clear
        Row {
            anchors.left: parent.left
            anchors.leftMargin: Ui.w(6)
            anchors.verticalCenter: parent.verticalCenter
            spacing: Ui.w(10)
            AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "clock"; size: Ui.r(18); color: Theme.text }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Loc.tr3("Time Clock", "打卡", "打卡")
                color: Theme.text
                font: Theme.font("bodyCompact", Ui.sx)
            }
        }
        Rectangle {
            objectName: "sessionClockOpenClocks"
            anchors.right: parent.right
            anchors.rightMargin: Ui.w(6)
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(height, countText.implicitWidth + Ui.w(12))
            height: Ui.h(22)
            radius: height / 2
            color: Theme.softSuccessFill
            Text {
                id: countText
                anchors.centerIn: parent
                text: popover.vm ? String(popover.vm.openClocks) : ""
                color: Theme.success
                font: Theme.font("captionStrong", Ui.sx)
            }
        }
        MouseArea {
            id: timeClockTap
            anchors.fill: parent
            // The popover closes, then the view-model shows who is clocked in.
            onClicked: {
                const vm = popover.vm
                popover.close()
                vm.showClockRoster()
            }
        }
    }
}
