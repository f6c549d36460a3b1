pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// One line of a report table: cells side by side, each as wide as its share (flex) of the line,
// aligned left, centre or right. A header line upper-cases its labels in the muted header style;
// a strong cell is semi-bold in the ink tone, a negative one in the report red. A header label takes
// at most two lines.
Item {
    id: line
    // Maps of text, align ("left", "center", "right"), flex, and optionally strong, tone
    // ("negative", "warning", "muted") and bold.
    property var cells: []
    property bool header: false
    readonly property real totalFlex: {
        let sum = 0
        for (let i = 0; i < cells.length; ++i)
            sum += cells[i].flex
        return Math.max(1, sum)
    }
    implicitHeight: Math.max(Ui.h(header ? 30 : 40), row.implicitHeight + Ui.h(12))
    width: parent ? parent.width : implicitWidth

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        Repeater {
            model: line.cells
            delegate: Text {
                id: cell
                required property var modelData
                width: line.width * modelData.flex / line.totalFlex
                leftPadding: Ui.w(4)
                rightPadding: Ui.w(4)
                horizontalAlignment: modelData.align === "right" ? Text.AlignRight
                                   : modelData.align === "center" ? Text.AlignHCenter : Text.AlignLeft
                text: line.header ? String(modelData.text).toUpperCase() : modelData.text
                textFormat: Text.PlainText
                // A header label wraps at its words onto a second line; a word wider than its column
                // ends in an ellipsis rather than running into the next one.
                wrapMode: line.header ? Text.WordWrap : Text.NoWrap
                maximumLineCount: line.header ? 2 : 1
                elide: Text.ElideRight
                color: line.header ? Theme.reportMuted
                     : modelData.tone === "negative" ? Theme.reportNegative
                     : modelData.tone === "warning" ? Theme.warning
                     : modelData.tone === "muted" ? Theme.reportMuted
                     : modelData.strong || modelData.bold ? Theme.reportInk : Theme.reportBody
                font: Theme.font(line.header ? "reportTileLabel" : modelData.bold ? "bodyBold"
                                 : modelData.strong ? "bodyStrong" : "hint", Ui.sx)
            }
        }
    }
}
