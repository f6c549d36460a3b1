import QtQuick
import QtQuick.Layouts
import Glimmerpad

// One product of a category: its icon, display name, hidden mark, stock badge, SKU chip and price,
// with Edit and Disable / Enable; in reorder mode the drag handle first, the unfold mark last, no
// buttons and no reaction to taps. `row` is the list's product row.
MenuCardShell {
    id: card
    required property var row
    property int rowIndex: -1
    property real step: height
    signal editRequested(var productId)
    signal toggleActiveRequested(var productId)
    signal dropped(int from, int to)

    objectName: "menuProductCard_" + row.id
    accent: Theme.menuProductAccent
    active: row.active
    tapEnabled: !reorderMode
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
            objectName: "menuProductHandle_" + card.row.id
            visible: card.reorderMode
            index: card.rowIndex
            tone: card.accent
            MenuRowDrag {
                id: dragArea
                objectName: "menuProductDrag_" + card.row.id
                step: card.step
                index: card.rowIndex
                flow: card.flow
                onMoved: (places) => card.dropped(card.rowIndex, card.rowIndex + places)
            }
        }
        MenuTypeIconCircle {
            iconName: "tag"
            accent: card.accent
            active: card.row.active
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Ui.h(6)
            Text {
                objectName: "menuProductName_" + card.row.id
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
                MenuHiddenBadge {
                    objectName: "menuProductHidden_" + card.row.id
                    visible: !card.row.active
                    text: card.row.hiddenLabel
                }
                MenuStockBadge {
                    objectName: "menuProductStock_" + card.row.id
                    stock: card.row.stock
                    text: card.row.stockText
                }
                MenuNeutralChip {
                    objectName: "menuProductSku_" + card.row.id
                    visible: card.row.sku.length > 0
                    text: card.row.sku
                }
            }
        }
        MenuPriceColumn {
            objectName: "menuProductPrice_" + card.row.id
            text: card.row.price
            tone: Theme.menuServiceAccent
        }
        AppIcon {
            visible: card.reorderMode
            name: "unfold"
            size: Ui.r(22)
            color: Theme.withAlpha(card.accent, 0.5)
        }
        MenuIconBtn {
            objectName: "menuProductEdit_" + card.row.id
            visible: !card.reorderMode
            iconName: "edit"
            tooltip: card.row.editLabel
            tone: Theme.withAlpha(Theme.text, 0.7)
            onTapped: card.editRequested(card.row.id)
        }
        MenuIconBtn {
            objectName: "menuProductToggle_" + card.row.id
            visible: !card.reorderMode
            iconName: card.row.toggleIcon
            tooltip: card.row.toggleLabel
            tone: card.row.toggleTone === "error" ? Theme.error : Theme.accent
            onTapped: card.toggleActiveRequested(card.row.id)
        }
    }
}
