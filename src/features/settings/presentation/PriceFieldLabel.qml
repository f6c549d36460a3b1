import QtQuick
import Glimmerpad

// The label of a sellable item's price field: "Price" with the note that the amount is entered at
// the sale for an open price; "Price *" (the star is part of the label) for any other price type.
FormFieldLabel {
    property string priceType: "fixed"
    readonly property bool open: priceType === "open"
    label: open ? Loc.tr3("Price", "價格", "价格") : Loc.tr3("Price *", "價格 *", "价格 *")
    note: open ? Loc.tr3("Amount is entered when the item is sold", "售出時再輸入金額", "售出时再输入金额") : ""
}
