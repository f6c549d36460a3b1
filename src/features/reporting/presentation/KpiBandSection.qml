pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The overview: four key figures of the range, each against its comparison period; a tap brings
// the section that explains the figure into view.
Column {
    id: band
    required property ReportsScreenViewModel vm
    width: parent ? parent.width : implicitWidth
    spacing: Ui.h(16)
    ReportSectionHeader { title: Loc.tr3("Overview", "總覽", "总览"); icon: "dashboard" }
    Grid {
        id: grid
        columns: 4
        columnSpacing: Ui.w(16)
        rowSpacing: Ui.h(16)
        readonly property real tileWidth: (band.width - 3 * columnSpacing) / 4
        Repeater {
            model: band.vm.kpiTiles
            delegate: KpiHeroTile {
                required property var modelData
                objectName: "kpiTile-" + modelData.key
                width: grid.tileWidth
                height: Math.max(grid.tileWidth / 2.3, implicitHeight)
                label: modelData.label
                value: modelData.value
                hasDelta: modelData.hasDelta
                deltaKind: modelData.deltaKind || "unavailable"
                deltaText: modelData.deltaText || ""
                caption: modelData.caption
                tappable: modelData.tappable
                onTapped: band.vm.kpiTap(modelData.key)
            }
        }
    }
}
