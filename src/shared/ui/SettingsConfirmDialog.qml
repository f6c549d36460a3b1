import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A settings confirmation: the icon in a round badge, the title, the message, and two equal
// buttons: the cancel label and the confirm button. Neither a tap outside nor Escape closes it; it
// answers true only for the confirm button. With `danger` (the default) the icon and the confirm
// button are in the error colour, otherwise in the accent colour.
KitDialog {
    id: dialog
    objectName: "settingsConfirmDialog"
    property string heading
    property string message
    property string confirmLabel
    // Empty for "Cancel".
    property string cancelLabel
    property bool danger: true
    property string iconName: "warning"
    readonly property color tone: danger ? Theme.error : Theme.accent
    dismissible: false
    title: ""
    panelWidth: Math.min(Ui.w(420), 420 * Ui.sr)

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Ui.r(56)
        height: width
        radius: width / 2
        color: Theme.withAlpha(dialog.tone, 0.12)
        AppIcon {
            objectName: "settingsConfirmIcon"
            anchors.centerIn: parent
            name: dialog.iconName
            size: Ui.r(28)
            color: dialog.tone
        }
    }
    Text {
        objectName: "settingsConfirmTitle"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: dialog.heading
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
        font: Theme.font("dialogTitle", Ui.sx)
    }
    Text {
        objectName: "settingsConfirmMessage"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: dialog.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        KitButton {
            objectName: "settingsConfirmCancel"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            border.width: 0
            text: dialog.cancelLabel.length > 0 ? dialog.cancelLabel : Loc.cancel
            onClicked: dialog.answer(false)
        }
        Rectangle {
            objectName: "settingsConfirmConfirm"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            implicitHeight: Ui.h(52)
            radius: Ui.r(Theme.radiusLg)
            color: dialog.tone
            Text {
                anchors.centerIn: parent
                width: parent.width - Ui.w(16)
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: dialog.confirmLabel
                textFormat: Text.PlainText
                color: dialog.danger ? Theme.onError : Theme.onPrimary
                font: Theme.font("filledButton", Ui.sx)
            }
            MouseArea { anchors.fill: parent; onClicked: dialog.answer(true) }
        }
    }
}
