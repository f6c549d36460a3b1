import QtQuick
import Glimmerpad

// After a check-in: the booked packages that could not pay for their services, and why.
KitDialog {
    id: dialog
    objectName: "packageFallbackDialog"
    property var lines: []
    title: Loc.tr3("Package not applied", "套餐未套用", "套餐未套用")
    Repeater {
        model: dialog.lines
        delegate: Text {
            required property var modelData
            width: parent ? parent.width : 0
            wrapMode: Text.Wrap
            text: "• " + modelData; textFormat: Text.PlainText
            color: Theme.primaryText; font.pixelSize: Ui.font(14); font.family: Theme.sansFamily
        }
    }
    DialogActionsRow {
        width: parent.width
        primaryLabel: Loc.tr3("Got it", "好的", "好的")
        onPrimaryClicked: dialog.answer(true)
    }
}
