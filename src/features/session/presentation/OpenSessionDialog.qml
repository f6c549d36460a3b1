import QtQuick
import Glimmerpad

// "Open": the starting cash, prefilled with the last count. Answers the field's text, or nothing.
KitDialog {
    id: dialog
    objectName: "openSessionDialog"
    property string prefilled
    title: Loc.tr3("Open", "開班", "开班")
    panelWidth: Ui.w(420)
    onOpened: field.forceActiveFocus()

    Text {
        width: parent.width
        text: Loc.tr3("Starting Cash (optional)", "備用金（選填）", "备用金（选填）")
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    MoneyField {
        id: field
        objectName: "openSessionFloat"
        width: parent.width
        text: dialog.prefilled
        placeholderText: "0.00"
        onAccepted: dialog.answer(field.text)
    }
    DialogActionsRow {
        secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
        primaryLabel: Loc.tr3("Open", "開班", "开班")
        secondaryName: "openSessionCancel"
        primaryName: "openSessionConfirm"
        onSecondaryClicked: dialog.answer(undefined)
        onPrimaryClicked: dialog.answer(field.text)
    }
}
