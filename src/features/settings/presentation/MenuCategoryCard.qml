import QtQuick
import QtQuick.Layouts
import Glimmerpad

// One category of the menu screen: its type icon, display name, type and item count chips and the
// hidden mark, with Edit and Disable / Enable; in reorder mode the drag handle first, the unfold
// mark last, no buttons and no reaction to taps. Dragging the handle moves the card up or down and
// reports where it was dropped.
MenuCardShell {
    id: card
    required property var row
    property int rowIndex: -1
    // The height of one row with its spacing: a drag of that far moves the card one place.
    property real step: height
    signal openRequested(var categoryId)
    signal editRequested(var categoryId)
    signal disableRequested(var categoryId)
    signal enableRequested(var categoryId)
    signal dropped(int from, int to)

    readonly property bool service: row.type === "service"
    objectName: "menuCategoryCard_" + row.id
    accent: service ? Theme.menuServiceAccent : Theme.menuProductAccent
    active: row.active
    tapEnabled: !reorderMode
    onTapped: card.openRequested(row.id)
    property MenuReorderFlow flow: null
    lifted: dragArea.pressed
    dragOffset: dragArea.offset
    room: flow ? flow.shiftOf(rowIndex) : 0
    roomAnimated: flow !== null && flow.live

    RowLayout {
        width: parent.width
        spacing: Ui.w(12)

        MenuReorderHandle {
            objectName: "menuCategoryHandle_" + card.row.id
            visible: card.reorderMode
            index: card.rowIndex
            tone: card.accent
            MenuRowDrag {
                id: dragArea
                objectName: "menuCategoryDrag_" + card.row.id
                step: card.step
                index: card.rowIndex
                flow: card.flow
                onMoved: (places) => card.dropped(card.rowIndex, card.rowIndex + places)
            }
        }
        MenuTypeIconCircle {
            iconName: card.service ? "spa" : "tag"
            accent: card.accent
            active: card.row.active
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Ui.h(6)
            Text {
                objectName: "menuCategoryName_" + card.row.id
                Layout.fillWidth: true
                text: card.row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: card.row.active ? Theme.text : Theme.withAlpha(Theme.text, 0.5)
                font: Theme.font("titleMedium", Ui.sx)
            }
            Flow {
                Layout.fillWidth: true
                spacing: Ui.w(6)
                MenuNeutralChip {
                    objectName: "menuCategoryType_" + card.row.id
                    text: card.row.typeLabel
                    muted: !card.row.active
                }
                MenuAccentChip {
                    objectName: "menuCategoryCount_" + card.row.id
                    text: card.row.countText
                    accent: card.accent
                    active: card.row.active
                }
                MenuHiddenBadge {
                    objectName: "menuCategoryHidden_" + card.row.id
                    visible: !card.row.active
                    text: Loc.tr3("Hidden", "已隱藏", "已隐藏")
                }
            }
        }
        AppIcon {
            objectName: "menuCategoryUnfold_" + card.row.id
            visible: card.reorderMode
            name: "unfold"
            size: Ui.r(22)
            color: Theme.withAlpha(card.accent, 0.5)
        }
        MenuIconBtn {
            objectName: "menuCategoryEdit_" + card.row.id
            visible: !card.reorderMode
            iconName: "edit"
            tooltip: Loc.tr3("Edit", "編輯", "编辑")
            tone: Theme.withAlpha(Theme.text, 0.7)
            onTapped: card.editRequested(card.row.id)
        }
        MenuIconBtn {
            objectName: "menuCategoryToggle_" + card.row.id
            visible: !card.reorderMode
            iconName: card.row.active ? "block" : "eye"
            tooltip: card.row.active ? Loc.tr3("Disable", "停用", "停用") : Loc.tr3("Enable", "啟用", "启用")
            tone: card.row.active ? Theme.error : Theme.accent
            onTapped: card.row.active ? card.disableRequested(card.row.id) : card.enableRequested(card.row.id)
        }
    }
}
