pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The last word before a package is voided: the card stops working, what goes back to the customer
// and how, and an optional reason. It answers true once Void was pressed.
Item {
    id: dialog
    required property PackageVoidDialogViewModel vm
    objectName: "packageVoidDialog"
    anchors.fill: parent
    z: 60
    signal result(var value)
    property bool answered: false
    function open() {}
    function close() { vm.cancel() }
    Connections {
        target: dialog.vm
        function onClosed(confirmed) {
            if (dialog.answered)
                return
            dialog.answered = true
            dialog.result(confirmed)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.scrim
        MouseArea { anchors.fill: parent; onClicked: dialog.vm.cancel() }
    }
    Rectangle {
        id: card
        anchors.horizontalCenter: parent.horizontalCenter
        // Above the on-screen keyboard while it is up.
        readonly property real room: dialog.height - TextEditing.keyboardHeight - Ui.h(48)
        y: Math.max(Ui.h(24), (Math.min(room + Ui.h(48), dialog.height) - height) / 2)
        width: Math.min(Ui.w(420), dialog.width - Ui.w(32))
        height: Math.min(content.implicitHeight + Ui.h(48), Math.max(Ui.h(120), room))
        radius: Ui.r(Theme.radius2xl)
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.cardOutline
        clip: true
        MouseArea { anchors.fill: parent }
        Flickable {
            objectName: "packageVoidScroll"
            anchors { fill: parent; margins: Ui.w(24) }
            contentHeight: content.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ColumnLayout {
                id: content
                width: parent.width
                spacing: Ui.h(Theme.spaceMd)
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    width: Ui.r(52); height: width; radius: width / 2
                    color: Theme.withAlpha(Theme.error, 0.14)
                    AppIcon { anchors.centerIn: parent; name: "block"; color: Theme.error; size: Ui.r(26) }
                }
                Text {
                    objectName: "packageVoidTitle"
                    Layout.alignment: Qt.AlignHCenter
                    text: Loc.tr3("Void this package?", "確定要作廢此套卡？", "确定要作废此套卡？")
                    color: Theme.text
                    font: Theme.font("sheetTitle", Ui.sx)
                }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: Loc.tr3("This cannot be undone. The card will no longer be usable.", "此動作無法復原，卡片將無法再使用。", "此动作无法复原，卡片将无法再使用。")
                    color: Theme.mutedText
                    font: Theme.font("bodyCompact", Ui.sx)
                }
                Text {
                    objectName: "packageVoidGiveBack"
                    visible: dialog.vm.giveBack !== ""
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: dialog.vm.giveBack
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("bodyStrong", Ui.sx)
                }
                Repeater {
                    model: dialog.vm.giveBackLines
                    delegate: Text {
                        required property string modelData
                        required property int index
                        objectName: "packageVoidLine-" + index
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: modelData
                        textFormat: Text.PlainText
                        color: Theme.text
                        font: Theme.font("bodyStrong", Ui.sx)
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: Ui.h(64)
                    radius: Ui.r(Theme.radiusLg)
                    color: Theme.dark ? Theme.withAlpha(Theme.text, 0.05) : Theme.withAlpha(Theme.cardSurface, 0.7)
                    border.width: reasonInput.activeFocus ? 2 : 1
                    border.color: reasonInput.activeFocus ? Theme.accent : Theme.controlOutline
                    TextEdit {
                        id: reasonInput
                        objectName: "packageVoidReason"
                        anchors { fill: parent; margins: Ui.w(Theme.spaceMd) }
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        color: Theme.text
                        font: Theme.font("bodyCompact", Ui.sx)
                        onTextChanged: if (text !== dialog.vm.reason) dialog.vm.setReason(text)
                        Text { anchors.fill: parent; visible: reasonInput.text.length === 0; text: Loc.tr3("Reason", "原因", "原因"); color: Theme.withAlpha(Theme.text, 0.4); font: reasonInput.font }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: Ui.h(Theme.spaceSm)
                    spacing: Ui.w(Theme.spaceMd)
                    KitButton { objectName: "packageVoidCancel"; Layout.fillWidth: true; text: Loc.tr3("Cancel", "取消", "取消"); onClicked: dialog.vm.cancel() }
                    KitButton { objectName: "packageVoidConfirm"; Layout.fillWidth: true; filled: true; danger: true; text: Loc.tr3("Void", "作廢", "作废"); onClicked: dialog.vm.confirm() }
                }
            }
        }
    }
}
