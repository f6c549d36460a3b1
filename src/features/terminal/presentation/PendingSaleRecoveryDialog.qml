import QtQuick
import QtQuick.Controls
import Glimmerpad

// A card operation that needs a person's attention. Taps outside do nothing; the one button is the
// only way out.
KitDialog {
    id: dialog
    objectName: "pendingSaleRecoveryDialog"
    required property PendingSaleRecoveryViewModel vm

    title: dialog.vm.title
    dismissible: false
    panelWidth: Math.min(Ui.w(520), parent ? parent.width - Ui.w(80) : Ui.w(520))

    Connections {
        target: dialog.vm
        function onClosed() { dialog.answer(true) }
    }

    AppIcon {
        objectName: "pendingSaleRecoveryIcon"
        name: "warning"
        color: Theme.error
        size: Ui.r(40)
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Text {
        objectName: "pendingSaleRecoveryBody"
        width: parent.width
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: dialog.vm.body
        color: Theme.text
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Column {
        objectName: "pendingSaleRecoveryUnreadable"
        width: parent.width
        spacing: Ui.h(6)
        visible: dialog.vm.unreadableEntries.length > 0
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: dialog.vm.unreadableHeading
            color: Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        Repeater {
            model: dialog.vm.unreadableEntries
            delegate: Text {
                required property string modelData
                width: parent.width
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 4
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: modelData
                color: Theme.text
                font: Theme.font("captionMono", Ui.sx)
            }
        }
    }
    KitButton {
        objectName: "pendingSaleRecoveryButton"
        width: parent.width
        filled: true
        text: dialog.vm.buttonText
        onClicked: dialog.vm.press()
    }
}
