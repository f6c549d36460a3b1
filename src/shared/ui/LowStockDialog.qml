import QtQuick
import Glimmerpad

// Selling beyond stock is allowed, but never silently. `finished(true)` only for "Add anyway";
// a tap outside answers false.
KitDialog {
    id: dialog
    objectName: "lowStockDialog"
    property string productName
    property int stock: 0
    signal finished(bool add)
    title: Loc.tr3("Low stock", "庫存不足", "库存不足")
    panelWidth: Ui.w(440)
    onDismissed: finished(false)

    Text {
        objectName: "lowStockMessage"
        width: parent.width
        text: Loc.lowStockMessage(dialog.productName, dialog.stock)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
        font: Theme.font("bodyLarge", Ui.sx)
    }
    DialogActionsRow {
        secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
        secondaryName: "lowStockCancel"
        primaryLabel: Loc.tr3("Add anyway", "仍要加入", "仍要加入")
        primaryName: "lowStockAdd"
        onSecondaryClicked: { dialog.answer(false); dialog.finished(false) }
        onPrimaryClicked: { dialog.answer(true); dialog.finished(true) }
    }
}
