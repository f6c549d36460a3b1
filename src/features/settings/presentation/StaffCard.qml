import QtQuick
import QtQuick.Layouts
import Glimmerpad

// One member of the staff list: the avatar with the role badge, the name (with the deactivated
// mark), the role, commission and phone chips, and Edit / Disable or Restore; in reorder mode the
// drag handle first, the unfold mark last and no buttons.
MenuCardShell {
    id: card
    required property var row
    property int rowIndex: -1
    property real step: height
    signal editRequested(var staffId)
    signal deactivateRequested(var staffId)
    signal reactivateRequested(var staffId)
    signal dropped(int from, int to)

    objectName: "staffCard_" + row.id
    accent: row.accent
    active: row.active
    opacity: row.active ? 1 : 0.6
    tapEnabled: !reorderMode && row.active
    onTapped: card.editRequested(row.id)
    property MenuReorderFlow flow: null
    lifted: dragArea.pressed
    dragOffset: dragArea.offset
    room: flow ? flow.shiftOf(rowIndex) : 0
    roomAnimated: flow !== null && flow.live

    RowLayout {
        width: parent.width
        spacing: Ui.w(12)

        MenuReorderHandle {
            objectName: "staffHandle_" + card.row.id
            visible: card.reorderMode
            index: card.rowIndex
            tone: card.accent
            MenuRowDrag {
                id: dragArea
                objectName: "staffDrag_" + card.row.id
                step: card.step
                index: card.rowIndex
                flow: card.flow
                onMoved: (places) => card.dropped(card.rowIndex, card.rowIndex + places)
            }
        }
        Item {
            Layout.preferredWidth: Ui.r(48)
            Layout.preferredHeight: Ui.r(48)
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Theme.withAlpha(card.accent, 0.15)
                border.width: 1.5
                border.color: Theme.withAlpha(card.accent, 0.3)
                Text {
                    objectName: "staffInitial_" + card.row.id
                    anchors.centerIn: parent
                    text: card.row.initial
                    textFormat: Text.PlainText
                    color: card.accent
                    font: Theme.font("titleMedium", Ui.sx)
                }
            }
            Rectangle {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: Ui.r(18)
                height: width
                radius: width / 2
                color: card.accent
                AppIcon { anchors.centerIn: parent; name: card.row.roleIcon; size: Ui.r(11); color: Theme.onPrimary }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Ui.h(6)
            RowLayout {
                Layout.fillWidth: true
                spacing: Ui.w(8)
                Text {
                    objectName: "staffName_" + card.row.id
                    Layout.fillWidth: true
                    text: card.row.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.text
                    font: Theme.font("titleMedium", Ui.sx)
                }
                MenuHiddenBadge {
                    objectName: "staffDeactivated_" + card.row.id
                    visible: !card.row.active
                    text: Loc.tr3("Deactivated", "已停用", "已停用")
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: Ui.w(6)
                MenuAccentChip {
                    objectName: "staffRole_" + card.row.id
                    text: card.row.roleLabel
                    accent: card.accent
                }
                MenuNeutralChip {
                    objectName: "staffCommission_" + card.row.id
                    visible: card.row.commissionText !== ""
                    text: card.row.commissionText
                }
                MenuNeutralChip {
                    objectName: "staffPhone_" + card.row.id
                    visible: card.row.hasPhone
                    text: "☎"
                }
            }
        }
        AppIcon {
            visible: card.reorderMode
            name: "unfold"
            size: Ui.r(22)
            color: Theme.withAlpha(card.accent, 0.5)
        }
        MenuIconBtn {
            objectName: "staffEdit_" + card.row.id
            visible: !card.reorderMode && card.row.active
            iconName: "edit"
            tooltip: Loc.tr3("Edit", "編輯", "编辑")
            tone: Theme.withAlpha(Theme.text, 0.7)
            onTapped: card.editRequested(card.row.id)
        }
        MenuIconBtn {
            objectName: "staffDeactivate_" + card.row.id
            visible: !card.reorderMode && card.row.active
            enabled: !card.row.owner
            opacity: enabled ? 1 : 0.35
            iconName: "block"
            tooltip: card.row.owner ? Loc.tr3("The Owner account can't be deactivated", "無法停用 Owner 帳號", "无法停用 Owner 账号") : ""
            tone: Theme.error
            onTapped: card.deactivateRequested(card.row.id)
        }
        MenuIconBtn {
            objectName: "staffRestore_" + card.row.id
            visible: !card.reorderMode && !card.row.active
            iconName: "undo"
            tooltip: Loc.tr3("Restore", "恢復", "恢复")
            tone: card.accent
            onTapped: card.reactivateRequested(card.row.id)
        }
    }
}
