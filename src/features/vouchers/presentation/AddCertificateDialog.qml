pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// Sells a gift certificate: its definition (fixed price), the serial printed on it, who presents
// it, the recipient and the seller; "Add to cart" puts the line in the cart.
KitDialog {
    id: dialog
    objectName: "addCertificateDialog"
    required property AddCertificateDialogViewModel vm
    panelWidth: Ui.w(620)

    Connections {
        target: dialog.vm
        function onFinished() { dialog.answer(true) }
    }
    // A field shows what the view-model kept of its text (a limit, the phone's form), caret at the end.
    function keep(field, kept, typed) {
        if (kept === typed)
            return
        field.text = kept
        field.input.cursorPosition = kept.length
    }

    Row {
        width: parent.width
        spacing: Ui.w(Theme.spaceMd)
        AppIcon { name: "ticket"; color: Theme.accent; size: Ui.r(26); anchors.verticalCenter: parent.verticalCenter }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Loc.tr3("Add Gift Certificate", "加入服務券", "加入服务券")
            color: Theme.text
            font: Theme.font("dialogTitle", Ui.sx)
        }
    }
    Text {
        text: Loc.tr3("Gift Certificate", "服務券", "服务券")
        color: Theme.mutedText
        font: Theme.font("labelLarge", Ui.sx)
    }
    Flow {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        Repeater {
            model: dialog.vm.definitions
            delegate: Rectangle {
                id: tile
                required property var modelData
                objectName: "voucherDefinition_" + modelData.id
                width: Math.max(Ui.w(180), tileRow.implicitWidth + Ui.w(24))
                height: Ui.h(52)
                radius: Ui.r(Theme.radiusLg)
                color: modelData.selected ? Theme.softAccentFill : Theme.raisedFill
                border.width: modelData.selected ? 2 : 1
                border.color: modelData.selected ? Theme.accent : Theme.controlOutline
                Row {
                    id: tileRow
                    anchors.centerIn: parent
                    spacing: Ui.w(Theme.spaceSm)
                    Text {
                        text: tile.modelData.name
                        textFormat: Text.PlainText
                        color: Theme.text
                        font: Theme.font("labelStrong", Ui.sx)
                    }
                    Text {
                        text: tile.modelData.price
                        textFormat: Text.PlainText
                        color: Theme.mutedText
                        font: Theme.font("bodyMedium", Ui.sx)
                    }
                }
                MouseArea { anchors.fill: parent; onClicked: dialog.vm.chooseDefinition(tile.modelData.id) }
            }
        }
    }
    Text {
        objectName: "certificateLockedPrice"
        width: parent.width
        visible: dialog.vm.hasSelection
        text: dialog.vm.selectedPrice + "  " + Loc.tr3("Fixed price from the Gift Certificate setup. It can't be changed here.",
                                                       "價格由服務券設定決定，這裡不能修改。", "价格由服务券设置决定，这里不能修改。")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
        font: Theme.font("labelStrong", Ui.sx)
    }
    VoucherSerialField {
        width: parent.width
        fieldName: "certificateSerialField"
        enabled: !dialog.vm.busy
        errorText: dialog.vm.errorText
        onEdited: (text) => dialog.vm.setSerial(text)
    }
    DialogField {
        objectName: "certificatePresentedByField"
        width: parent.width
        enabled: !dialog.vm.busy
        label: Loc.tr3("Presented by (optional)", "送禮人（選填）", "送礼人（选填）")
        onEdited: (text) => dialog.keep(this, dialog.vm.setPresentedBy(text), text)
    }
    Row {
        width: parent.width
        spacing: Ui.w(Theme.spaceMd)
        DialogField {
            objectName: "certificateRecipientNameField"
            width: (parent.width - Ui.w(Theme.spaceMd)) / 2
            enabled: !dialog.vm.busy
            label: Loc.tr3("Recipient name (optional)", "收禮人姓名（選填）", "收礼人姓名（选填）")
            onEdited: (text) => dialog.keep(this, dialog.vm.setRecipientName(text), text)
        }
        DialogField {
            objectName: "certificateRecipientPhoneField"
            width: (parent.width - Ui.w(Theme.spaceMd)) / 2
            enabled: !dialog.vm.busy
            label: Loc.tr3("Recipient phone (optional)", "收禮人電話（選填）", "收礼人电话（选填）")
            placeholderText: Loc.tr3("Optional", "可選", "可选")
            inputMethodHints: Qt.ImhDialableCharactersOnly
            onEdited: (text) => dialog.keep(this, dialog.vm.setRecipientPhone(text), text)
        }
    }
    Text {
        text: Loc.tr3("Sold by", "銷售人員", "销售人员")
        color: Theme.mutedText
        font: Theme.font("labelLarge", Ui.sx)
    }
    StaffPickerField {
        objectName: "certificateSellerField"
        width: parent.width
        enabled: !dialog.vm.busy
        opacity: enabled ? 1 : 0.45
        name: dialog.vm.sellerName
        placeholder: Loc.tr3("Who sold this Gift Certificate?", "誰賣出這張服務券？", "谁卖出这张服务券？")
        Accessible.role: Accessible.ComboBox
        Accessible.name: Loc.tr3("Sold by", "銷售人員", "销售人员")
        onTapped: if (enabled) dialog.vm.pickSeller()
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        Text {
            Layout.fillWidth: true
            visible: dialog.vm.unreachable
            text: Loc.tr3("Adding a Gift Certificate needs the main device. Reconnect to add one.",
                          "加入服務券需要連線主機，請重新連線後再加入。", "加入服务券需要连接主机，请重新连接后再加入。")
            wrapMode: Text.Wrap
            color: Theme.error
            font: Theme.font("bodyMedium", Ui.sx)
        }
        Item { Layout.fillWidth: !dialog.vm.unreachable }
        KitButton {
            objectName: "certificateAddCancel"
            border.width: 0
            enabled: !dialog.vm.busy
            text: Loc.tr3("Cancel", "取消", "取消")
            onClicked: dialog.vm.cancel()
        }
        KitButton {
            objectName: "certificateAddConfirm"
            filled: true
            enabled: dialog.vm.canAdd
            text: Loc.tr3("Add to cart", "加入購物車", "加入购物车")
            onClicked: dialog.vm.add()
        }
    }
}
