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
            color: Theme.primaryText; font: Theme.font("bodyCompact", Ui.sx)
        }
    }
    Item {
        width: parent.width; height: button.height
        KitButton {
            id: button
            objectName: "packageFallbackGotIt"
            anchors.right: parent.right
            filled: true
            text: Loc.tr3("Got it", "好的", "好的")
            onClicked: dialog.answer(true)
        }
    }
}
