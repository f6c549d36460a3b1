import QtQuick
import QtQuick.Layouts
import Glimmerpad

// One resource: its type's tile, its name (with "Deactivated" when it is), its type and capacity,
// and Edit and Deactivate, or Reactivate for a deactivated one; in reorder mode a drag handle first
// and no buttons. A drag of one row's height moves it one place and reports where it was dropped.
Item {
    id: rowItem
    required property var row
    property int rowIndex: -1
    property bool reorderMode: false
    property bool last: false
    signal editRequested()
    signal deactivateRequested()
    signal reactivateRequested()
    signal dropped(int from, int to)

    objectName: "resourceRow-" + row.id
    implicitHeight: Ui.h(68)
    opacity: row.active ? 1 : 0.6
    z: drag.pressed ? 2 : 0

    Rectangle {
        anchors.fill: parent
        y: drag.offset
        color: drag.pressed ? Theme.cardSurface : Theme.clear
        border.width: drag.pressed ? 1 : 0
        border.color: Theme.cardOutline
        radius: Ui.r(10)
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Ui.w(16)
        anchors.rightMargin: Ui.w(12)
        anchors.topMargin: drag.offset
        anchors.bottomMargin: -drag.offset
        spacing: Ui.w(12)
        AppIcon {
            objectName: "resourceHandle-" + rowItem.row.id
            visible: rowItem.reorderMode
            name: "drag-handle"
            size: Ui.r(22)
            color: Theme.mutedText
            MouseArea {
                id: drag
                anchors.fill: parent
                anchors.margins: -Ui.r(12)
                property real startY: 0
                property real offset: 0
                onPressed: (mouse) => { startY = mapToItem(rowItem, mouse.x, mouse.y).y; offset = 0; AppHaptics.selectionClick() }
                onPositionChanged: (mouse) => offset = mapToItem(rowItem, mouse.x, mouse.y).y - startY
                onReleased: {
                    const places = Math.round(offset / rowItem.height)
                    offset = 0
                    if (places !== 0)
                        rowItem.dropped(rowItem.rowIndex, Math.max(0, rowItem.rowIndex + places + (places > 0 ? 1 : 0)))
                }
            }
        }
        Rectangle {
            width: Ui.r(40)
            height: Ui.r(40)
            radius: Ui.r(10)
            color: Theme.withAlpha(Theme.accent, 0.10)
            AppIcon { anchors.centerIn: parent; name: rowItem.row.icon; size: Ui.r(20); color: Theme.accent }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Ui.h(2)
            RowLayout {
                Layout.fillWidth: true
                spacing: Ui.w(8)
                Text {
                    Layout.fillWidth: implicitWidth > width
                    Layout.maximumWidth: implicitWidth
                    text: rowItem.row.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.text
                    font: Theme.font("listTitle", Ui.sx)
                }
                MenuHiddenBadge {
                    visible: !rowItem.row.active
                    text: Loc.tr3("Deactivated", "已停用", "已停用")
                }
                Item { Layout.fillWidth: true }
            }
            Text {
                text: rowItem.row.meta
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("caption", Ui.sx)
            }
        }
        IconActionButton {
            objectName: "resourceEdit-" + rowItem.row.id
            visible: !rowItem.reorderMode && rowItem.row.active
            iconName: "edit"
            Accessible.name: Loc.tr3("Edit Resource", "編輯資源", "编辑资源")
            onTapped: rowItem.editRequested()
        }
        IconActionButton {
            objectName: "resourceDeactivate-" + rowItem.row.id
            visible: !rowItem.reorderMode && rowItem.row.active
            iconName: "trash"
            iconColor: Theme.error
            Accessible.name: Loc.tr3("Deactivate this resource? Existing appointments are not affected.",
                                     "要停用這項資源嗎？現有的預約不受影響。", "要停用这项资源吗？现有的预约不受影响。")
            onTapped: rowItem.deactivateRequested()
        }
        IconActionButton {
            objectName: "resourceReactivate-" + rowItem.row.id
            visible: !rowItem.reorderMode && !rowItem.row.active
            iconName: "undo"
            Accessible.name: Loc.tr3("Reactivate", "重新啟用", "重新启用")
            onTapped: rowItem.reactivateRequested()
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        x: Ui.w(16)
        width: parent.width - Ui.w(32)
        height: 1
        color: Theme.divider
        visible: !rowItem.last
    }
}
