pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The tip of the selected card sale: the keypad that edits it, or one line saying why it cannot
// change. Nothing for a row whose tip has no place here (not a sale of a ticket, or settled).
Item {
    id: section
    objectName: "cardTipSection"
    required property CardTipEntry vm
    readonly property bool showing: vm.section !== CardTipEntry.Hidden
    visible: showing
    implicitWidth: Ui.w(320)
    implicitHeight: !showing ? 0 : (vm.section === CardTipEntry.Numpad ? pad.implicitHeight : note.implicitHeight)

    Text {
        id: note
        objectName: "cardTipNote"
        visible: section.vm.section === CardTipEntry.Note
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: section.vm.noteText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.secondaryText
        font: Theme.font("caption", Ui.sx)
    }

    EmbeddedTipNumpad {
        id: pad
        visible: section.vm.section === CardTipEntry.Numpad
        width: parent.width
        vm: section.vm
    }
}
