import QtQuick
import Glimmerpad

// The large clock confirmation at the top of the screen: it slides in, stays 2800 ms (or until
// tapped), slides out and reports `done`. Opened on the dialog host, it answers nothing once done;
// the host's `close()` sends it out at once.
Item {
    id: toast
    property bool clockIn: true
    property string title
    property string message
    property int stay: 2800
    signal done()
    signal result(var value)
    onDone: result(undefined)
    z: 1000
    function open() {}
    function close() { dismiss() }

    objectName: "clockFeedbackToast"
    width: Math.min(Ui.w(480), parent ? parent.width - Ui.w(32) : Ui.w(480))
    height: card.height
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    y: Ui.h(16) - (1 - progress) * height * 0.5
    opacity: progress
    property real progress: 0
    readonly property color tone: clockIn ? Theme.success : Theme.accent

    NumberAnimation { id: enter; target: toast; property: "progress"; to: 1; duration: 280; easing.type: Easing.OutCubic }
    NumberAnimation { id: leave; target: toast; property: "progress"; to: 0; duration: 280; easing.type: Easing.InCubic
                      onFinished: toast.done() }
    Timer { id: stayTimer; interval: toast.stay; onTriggered: toast.dismiss() }
    Component.onCompleted: { enter.start(); stayTimer.start() }

    function dismiss() {
        stayTimer.stop()
        enter.stop()
        if (!leave.running) leave.start()
    }

    Rectangle {
        id: card
        width: parent.width
        height: row.implicitHeight + Ui.h(28)
        radius: Ui.r(16)
        color: Theme.translucentCardFill
        border.width: 1
        border.color: Theme.withAlpha(toast.tone, 0.35)
        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            x: Ui.w(16)
            spacing: Ui.w(14)
            Rectangle {
                width: Ui.r(40); height: width; radius: width / 2
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.withAlpha(toast.tone, 0.16)
                AppIcon { anchors.centerIn: parent; size: Ui.r(22); color: toast.tone; name: toast.clockIn ? "check-circle" : "logout" }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: card.width - Ui.w(90)
                Text {
                    objectName: "clockFeedbackTitle"
                    text: toast.title
                    textFormat: Text.PlainText
                    color: toast.tone
                    font: Theme.font("toastTitle", Ui.sx)
                }
                Text {
                    objectName: "clockFeedbackMessage"
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: toast.message
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("captionLarge", Ui.sx)
                }
            }
        }
        MouseArea { anchors.fill: parent; onClicked: toast.dismiss() }
    }
}
