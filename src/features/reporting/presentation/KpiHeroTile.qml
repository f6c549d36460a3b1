import QtQuick
import Glimmerpad

// A key-figure tile: the label upper-cased with the change chip (a grey bar while the comparison
// loads), the value large in tabular figures, the comparison line under it. Tappable when it has a
// figure.
Rectangle {
    id: tile
    property string label
    property string value
    property bool hasDelta: false
    property string deltaKind
    property string deltaText
    property string caption
    property bool tappable: false
    signal tapped()

    // What the rows need: a tile cut shorter than this by a narrow window would lay them over
    // each other (Chinese labels stand taller than Latin ones).
    implicitHeight: 2 * Ui.w(16) + Math.max(labelText.implicitHeight, Ui.h(20)) + Ui.h(6) + valueText.implicitHeight + Ui.h(2)
                    + captionText.implicitHeight
    radius: Ui.r(14)
    color: Theme.reportTileFill
    border.width: 1
    border.color: Theme.reportTileBorder
    scale: area.pressed && tappable ? 1.02 : 1
    Behavior on scale { enabled: Theme.animateChanges; NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

    Item {
        anchors.fill: parent
        anchors.margins: Ui.w(16)
        Text {
            id: labelText
            anchors.left: parent.left
            anchors.right: chipSlot.left
            anchors.top: parent.top
            text: tile.label.toUpperCase()
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.reportMuted
            font: Theme.font("reportTileLabel", Ui.sx)
        }
        Item {
            id: chipSlot
            anchors.right: parent.right
            anchors.top: parent.top
            width: tile.hasDelta ? chip.implicitWidth : Ui.w(44)
            height: tile.hasDelta ? chip.implicitHeight : Ui.h(14)
            DeltaChip { id: chip; visible: tile.hasDelta; kind: tile.deltaKind; text: tile.deltaText }
            Rectangle {
                objectName: "deltaShimmer"
                visible: !tile.hasDelta
                anchors.fill: parent
                radius: Ui.r(4)
                color: Theme.reportPlaceholder
            }
        }
        Text {
            id: valueText
            objectName: "kpiValue"
            anchors.left: parent.left
            anchors.bottom: captionText.top
            anchors.bottomMargin: Ui.h(2)
            text: tile.value
            textFormat: Text.PlainText
            color: Theme.reportInk
            font: Theme.font("figureBold", Ui.sx)
        }
        Text {
            id: captionText
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            text: tile.caption
            textFormat: Text.PlainText
            color: Theme.reportMuted
            font: Theme.font("fineprint", Ui.sx)
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: tile.tappable
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.tapped()
    }
}
