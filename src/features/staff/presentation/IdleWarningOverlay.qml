import QtQuick
import Glimmerpad

// The last seconds before an idle sign-out: the screen dimmed, a card with a countdown ring and
// "Continue Session". A tap on the dimmed area continues as well; a tap on the card does nothing.
Item {
    id: overlay
    objectName: "idleWarningOverlay"
    property StaffSessionModel staff
    readonly property int seconds: staff ? staff.idleWarningSeconds : 5
    // Red for the last two seconds.
    readonly property color alert: seconds < 3 ? Theme.error : Theme.accent

    visible: staff !== null && staff.idleWarning

    Rectangle {
        anchors.fill: parent
        color: Theme.scrimStrong
        MouseArea { anchors.fill: parent; onClicked: overlay.staff.dismissWarning() }
    }

    Rectangle {
        id: card
        objectName: "idleWarningCard"
        anchors.centerIn: parent
        width: Ui.w(380)
        height: column.implicitHeight + Ui.h(56)
        radius: Ui.r(24)
        color: Theme.sheetFill
        border.width: 1
        border.color: Theme.accent
        MouseArea { anchors.fill: parent }   // the card itself does not continue the session

        Column {
            id: column
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(28) }
            anchors.topMargin: Ui.h(28)
            spacing: 0
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Ui.r(72); height: width
                Canvas {
                    id: ring
                    objectName: "idleWarningRing"
                    anchors.fill: parent
                    property real fraction: Math.max(0, Math.min(1, overlay.seconds / 5))
                    property color tone: overlay.alert
                    onFractionChanged: requestPaint()
                    onToneChanged: requestPaint()
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        const r = width / 2 - 4
                        ctx.lineWidth = 6
                        ctx.strokeStyle = Theme.withAlpha(tone, 0.15)
                        ctx.beginPath(); ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI); ctx.stroke()
                        ctx.strokeStyle = tone
                        ctx.beginPath(); ctx.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * fraction); ctx.stroke()
                    }
                }
                Text {
                    objectName: "idleWarningSeconds"
                    anchors.centerIn: parent
                    text: String(overlay.seconds)
                    textFormat: Text.PlainText
                    color: overlay.alert
                    font: Theme.font("countdown", Ui.sx)
                }
            }
            Item { width: 1; height: Ui.h(20) }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                text: Loc.tr3("Still there?", "還在嗎？", "还在吗？")
                color: Theme.text
                font: Theme.font("sheetTitle", Ui.sx)
            }
            Item { width: 1; height: Ui.h(10) }
            Text {
                objectName: "idleWarningMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: Loc.tr3("No activity detected. You will be signed out in " + overlay.seconds + " seconds.",
                              "偵測到無操作。將在 " + overlay.seconds + " 秒後自動登出。",
                              "侦测到无操作。将在 " + overlay.seconds + " 秒后自动退出登录。")
                color: Theme.mutedText
                font: Theme.font("bodyCompact", Ui.sx)
            }
            Item { width: 1; height: Ui.h(24) }
            Rectangle {
                objectName: "idleWarningContinue"
                width: parent.width
                height: Ui.h(46)
                radius: Ui.r(12)
                color: Theme.accent
                Text {
                    anchors.centerIn: parent
                    text: Loc.tr3("Continue Session", "繼續使用", "继续使用")
                    textFormat: Text.PlainText
                    color: Theme.onPrimary
                    font: Theme.font("dialogButton", Ui.sx)
                }
                MouseArea { anchors.fill: parent; onClicked: overlay.staff.dismissWarning() }
            }
        }
    }
}
