pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The rail beside the report sections: the shown sections under their group titles, the one being
// read highlighted and kept in the middle of the rail; a tap brings a section into view.
Flickable {
    id: rail
    required property ReportsScreenViewModel vm
    contentHeight: column.implicitHeight + 2 * Ui.h(16)
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    NumberAnimation { id: centre; target: rail; property: "contentY"; duration: 200; easing.type: Easing.OutCubic }
    // After the frame that shows the new active tile.
    Timer { id: centreLater; interval: 0; onTriggered: rail.centreActive() }
    Connections {
        target: rail.vm
        function onNavigationChanged() { centreLater.restart() }
    }
    function centreActive() {
        const tile = column.tileAt(vm.active)
        if (!tile)
            return
        const y = tile.mapToItem(column, 0, 0).y + Ui.h(16) + tile.height / 2 - height / 2
        const target = Math.max(0, Math.min(y, contentHeight - height))
        if (Math.abs(target - contentY) < 1)
            return
        centre.stop()
        centre.from = contentY
        centre.to = target
        centre.start()
    }

    Column {
        id: column
        y: Ui.h(16)
        width: rail.width
        function tileAt(index) {
            for (let g = 0; g < groups.count; ++g) {
                const group = groups.itemAt(g)
                const tile = group ? group.tileAt(index) : null
                if (tile)
                    return tile
            }
            return null
        }
        Repeater {
            id: groups
            model: rail.vm.railGroups
            delegate: Column {
                id: group
                required property var modelData
                width: column.width
                function tileAt(index) {
                    for (let i = 0; i < tiles.count; ++i)
                        if (tiles.itemAt(i) && tiles.itemAt(i).entry === index)
                            return tiles.itemAt(i)
                    return null
                }
                Item {
                    // The fading line between groups.
                    visible: !group.modelData.first
                    width: parent.width
                    height: Ui.h(9)
                    Rectangle {
                        x: Ui.w(16)
                        y: Ui.h(8)
                        width: parent.width - Ui.w(32)
                        height: 1
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: Theme.clear }
                            GradientStop { position: 0.5; color: Theme.reportHairline }
                            GradientStop { position: 1; color: Theme.clear }
                        }
                    }
                }
                Text {
                    x: Ui.w(16)
                    topPadding: Ui.h(group.modelData.first ? 8 : 16)
                    bottomPadding: Ui.h(8)
                    text: group.modelData.title
                    color: Theme.reportMuted
                    font: Theme.font("reportRailGroup", Ui.sx)
                }
                Repeater {
                    id: tiles
                    model: group.modelData.items
                    delegate: Item {
                        id: tile
                        required property var modelData
                        readonly property int entry: modelData.index
                        readonly property bool isActive: rail.vm.active === entry
                        objectName: "railTile-" + modelData.id
                        width: group.width
                        height: Ui.h(38) + 2
                        Rectangle {
                            x: Ui.w(8)
                            y: 1
                            width: parent.width - Ui.w(16)
                            height: Ui.h(38)
                            radius: Ui.r(8)
                            color: tile.isActive ? Theme.withAlpha(Theme.accent, 0.15) : Theme.clear
                            Row {
                                x: Ui.w(8)
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: Ui.w(10)
                                AppIcon { anchors.verticalCenter: parent.verticalCenter; name: tile.modelData.icon; size: Ui.r(16); color: tile.isActive ? Theme.accent : Theme.reportMuted }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: tile.width - Ui.w(16) - Ui.w(16) - Ui.r(16) - Ui.w(10)
                                    elide: Text.ElideRight
                                    text: tile.modelData.title
                                    textFormat: Text.PlainText
                                    color: tile.isActive ? Theme.accent : Theme.reportBody
                                    font: Theme.font(tile.isActive ? "bodyCompactBold" : "titleSmall", Ui.sx)
                                }
                            }
                        }
                        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: rail.vm.jumpTo(tile.entry) }
                    }
                }
                Item { width: 1; height: Ui.h(4) }
            }
        }
    }
}
