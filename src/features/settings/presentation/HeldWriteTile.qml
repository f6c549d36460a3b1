import QtQuick
import QtQuick.Layouts
import Glimmerpad

// One held write: its request line, when it was taken, its body when it has one, and the two
// buttons.
SettingsCard {
    id: tile
    objectName: "heldWriteTile"
    property var write: ({})
    signal applyTapped()
    signal discardTapped()

    KitText {
        objectName: "heldWriteTitle"
        Layout.fillWidth: true
        text: tile.write.title
        textStyle: "titleMedium"
        color: Theme.text
        wrapMode: Text.WrapAnywhere
    }
    KitText {
        objectName: "heldWriteWhen"
        Layout.fillWidth: true
        text: tile.write.when
        textStyle: "bodyMedium"
        color: Theme.mutedText
    }
    TextEdit {
        objectName: "heldWriteBody"
        Layout.fillWidth: true
        visible: text.length > 0
        text: tile.write.body
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAnywhere
        color: Theme.text
        selectionColor: Theme.softAccentFill
        font: Theme.font("captionMono", Ui.sx)
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: Ui.w(Theme.spaceSm)
        Item { Layout.fillWidth: true }
        KitButton {
            objectName: "heldWriteDiscard"
            border.width: 0
            text: Loc.tr3("Discard", "放棄", "放弃")
            onClicked: tile.discardTapped()
        }
        KitButton {
            objectName: "heldWriteApply"
            filled: true
            text: Loc.tr3("Apply", "套用", "套用")
            onClicked: tile.applyTapped()
        }
    }
}
