pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// A grid of key-figure tiles: each an icon beside its value over its label, in `columns` columns.
// The tiles' shape follows the column count (wide for two, squarer for more); they are not pressable.
Grid {
    id: grid
    // Maps of label, value and icon.
    property var tiles: []
    property int tileColumns: 2
    readonly property real tileAspect: tileColumns === 2 ? 5.2 : tileColumns === 3 ? 3.4 : 2.6
    readonly property real tileWidth: (width - (tileColumns - 1) * columnSpacing) / Math.max(1, tileColumns)
    objectName: "kpiTileGrid"
    width: parent ? parent.width : implicitWidth
    columns: Math.max(1, tileColumns)
    columnSpacing: Ui.w(16)
    rowSpacing: Ui.h(16)

    Repeater {
        model: grid.tiles
        delegate: Rectangle {
            id: tile
            required property var modelData
            required property int index
            objectName: "kpiTile-" + index
            width: grid.tileWidth
            height: width / grid.tileAspect
            radius: Ui.r(12)
            clip: true
            color: Theme.reportTileFill
            border.width: 1
            border.color: Theme.reportTileBorder
            AppIcon {
                id: tileIcon
                anchors.left: parent.left
                anchors.leftMargin: Ui.w(16)
                anchors.verticalCenter: parent.verticalCenter
                name: tile.modelData.icon
                size: Ui.r(20)
                color: Theme.accent
            }
            Column {
                anchors.left: tileIcon.right
                anchors.leftMargin: Ui.w(16)
                anchors.right: parent.right
                anchors.rightMargin: Ui.w(12)
                anchors.verticalCenter: parent.verticalCenter
                spacing: Ui.h(2)
                Text {
                    width: parent.width
                    text: tile.modelData.value
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.reportInk
                    font: Theme.font("sheetTitle", Ui.sx)
                }
                Text {
                    width: parent.width
                    text: String(tile.modelData.label).toUpperCase()
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.reportMuted
                    font: Theme.font("reportTileLabel", Ui.sx)
                }
            }
        }
    }
}
