import QtQuick
import QtQuick.Controls
import Glimmerpad

// The toast card: icon, message and (when closable) a close button on the colour of its kind.
// It slides in from above and fades in; it leaves once, by reversing (AppToast times both), after
// its time, a tap anywhere on it, or the close button, and then reports `finished`.
Item {
    id: card
    objectName: "appToastCard"
    property int serial: 0
    property string message
    property int kind: AppToast.Success
    property bool closable: false
    property bool leaving: false
    signal finished()

    // The controller value: 0 hidden, 1 in place.
    property real t
    readonly property real slide: leaving ? t * t * t : 1 - Math.pow(1 - t, 3)
    readonly property real fade: leaving ? t : 1 - (1 - t) * (1 - t)

    readonly property color fill: kind === AppToast.Error ? Theme.toastError
                                : kind === AppToast.Warning ? Theme.toastWarning : Theme.toastSuccess
    readonly property string iconName: kind === AppToast.Error ? "error"
                                     : kind === AppToast.Warning ? "warning" : "check-circle"

    // The width of the window it shows in: at most 640 units wide, and never wider than that allows.
    property real areaWidth: parent ? parent.width : Ui.w(640) + Ui.w(32)
    readonly property real maxWidth: Math.min(Ui.w(640), areaWidth - Ui.w(32))
    width: Math.min(row.implicitWidth + Ui.w(20) * 2, maxWidth)
    height: Math.max(row.implicitHeight, Ui.h(24)) + Ui.h(14) * 2
    opacity: fade
    transform: Translate { y: -(1 - card.slide) * card.height * 1.2 }

    function animateOut() {
        if (leaving)
            return
        leaving = true
        enter.stop()
        leave.start()
    }

    NumberAnimation on t { id: enter; from: 0; to: 1; duration: AppToast.enterDuration; running: true }
    NumberAnimation { id: leave; target: card; property: "t"; to: 0; duration: AppToast.leaveDuration
        onFinished: card.finished() }

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 3
        radius: Ui.r(Theme.radiusXl)
        color: Theme.shadow
        opacity: 0.5
    }
    Rectangle {
        anchors.fill: parent
        radius: Ui.r(Theme.radiusXl)
        color: card.fill
    }
    MouseArea {
        objectName: "appToastTapArea"
        anchors.fill: parent
        onClicked: card.animateOut()
    }
    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: Ui.w(20)
        spacing: Ui.w(Theme.spaceLg)
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: card.iconName
            color: "white"
            size: Ui.r(22)
        }
        Text {
            id: label
            objectName: "appToastMessage"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, card.maxWidth - Ui.w(20) * 2 - Ui.r(22) - Ui.w(12) - (card.closable ? Ui.r(32) + Ui.w(12) : 0))
            text: card.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font: Theme.font("listTitle", Ui.sx)
        }
        Item {
            objectName: "appToastClose"
            visible: card.closable
            width: visible ? Ui.r(32) : 0
            height: Ui.r(32)
            anchors.verticalCenter: parent.verticalCenter
            AppIcon { anchors.centerIn: parent; name: "close"; color: "white"; size: Ui.r(18) }
            MouseArea {
                id: closeArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: card.animateOut()
            }
            ToolTip.visible: closeArea.containsMouse
            ToolTip.text: Loc.close
        }
    }
}
