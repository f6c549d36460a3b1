import QtQuick
import Glimmerpad

// A report section with nothing in its range: the open box drawing and two lines.
Item {
    id: empty
    implicitHeight: column.implicitHeight + 2 * Ui.h(64)
    width: parent ? parent.width : implicitWidth

    Column {
        id: column
        anchors.centerIn: parent
        spacing: Ui.h(8)
        Canvas {
            id: box
            anchors.horizontalCenter: parent.horizontalCenter
            width: Ui.w(72)
            height: Ui.h(56)
            readonly property color stroke: Theme.withAlpha(Theme.accent, 0.45)
            readonly property color accentDot: Theme.withAlpha(Theme.accent, 0.75)
            readonly property color line: Theme.withAlpha(Theme.reportMuted, 0.5)
            onStrokeChanged: requestPaint()
            onLineChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                const w = width, h = height
                ctx.reset()
                ctx.lineWidth = 1.5
                ctx.lineCap = "round"
                ctx.lineJoin = "round"
                ctx.strokeStyle = stroke
                ctx.beginPath()
                ctx.roundedRect(0.18 * w, 0.45 * h, 0.64 * w, 0.5 * h, 3, 3)
                ctx.stroke()
                ctx.beginPath()
                ctx.moveTo(0.1 * w, 0.45 * h)
                ctx.lineTo(0.5 * w, 0.3 * h)
                ctx.lineTo(0.9 * w, 0.45 * h)
                ctx.stroke()
                ctx.lineWidth = 1
                ctx.strokeStyle = line
                ctx.beginPath()
                ctx.moveTo(0.22 * w, 0.55 * h)
                ctx.lineTo(0.78 * w, 0.55 * h)
                ctx.stroke()
                ctx.fillStyle = accentDot
                ctx.beginPath()
                ctx.arc(0.5 * w, 0.12 * h, 2.5, 0, 2 * Math.PI)
                ctx.fill()
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Loc.tr3("Nothing here yet", "此處尚無資料", "此处尚无资料")
            color: Theme.reportBody
            font: Theme.font("rowAction", Ui.sx)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Loc.tr3("No data in this period", "此期間無資料", "此期间无资料")
            color: Theme.reportMuted
            font: Theme.font("caption", Ui.sx)
        }
    }
}
