pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// How much of a package goes back and how much of the seller's commission is taken back. The
// amount is priced on the primary as it is typed; it answers true once Refund was pressed, and its
// view-model holds the choice.
Item {
    id: dialog
    required property PackageRefundDialogViewModel vm
    objectName: "packageRefundDialog"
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

    component BreakdownRow: Column {
        id: row
        property string label
        property string value
        property string note
        Layout.fillWidth: true
        spacing: Ui.h(2)
        RowLayout {
            width: parent.width
            Text { Layout.fillWidth: true; text: row.label; textFormat: Text.PlainText; elide: Text.ElideRight; color: Theme.mutedText; font: Theme.font("bodyCompact", Ui.sx) }
            Text { text: row.value; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("bodyStrong", Ui.sx) }
        }
        Text { visible: row.note !== ""; width: parent.width; wrapMode: Text.Wrap; text: row.note; textFormat: Text.PlainText; color: Theme.mutedText; font.pixelSize: Theme.font("caption", Ui.sx).pixelSize; font.italic: true }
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
        width: Math.min(Ui.w(440), dialog.width - Ui.w(32))
        height: Math.min(content.implicitHeight + Ui.h(48), Math.max(Ui.h(120), room))
        radius: Ui.r(Theme.radius2xl)
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.cardOutline
        clip: true
        MouseArea { anchors.fill: parent }
        Flickable {
            objectName: "packageRefundScroll"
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
                    AppIcon { anchors.centerIn: parent; name: "undo"; color: Theme.error; size: Ui.r(26) }
                }
                Text { Layout.alignment: Qt.AlignHCenter; text: Loc.tr3("Refund Package", "退款套卡", "退款套卡"); color: Theme.text; font: Theme.font("sheetTitle", Ui.sx) }
                Text {
                    objectName: "packageRefundSeller"
                    visible: dialog.vm.sellerLine !== ""
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: dialog.vm.sellerLine
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("bodyCompact", Ui.sx)
                }
                Repeater {
                    model: dialog.vm.breakdown
                    delegate: BreakdownRow {
                        required property var modelData
                        required property int index
                        objectName: "packageRefundBreakdown-" + index
                        label: modelData.label
                        value: modelData.value
                        note: modelData.note
                    }
                }
                FormFieldLabel {
                    label: Loc.tr3("Suggested refund", "建議退款", "建议退款")
                    gap: 0
                    GlassTextField {
                        id: amountField
                        objectName: "packageRefundAmount"
                        Layout.fillWidth: true
                        prefixText: "$"
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        validator: RegularExpressionValidator { regularExpression: /^\d*\.?\d*$/ }
                        errorText: dialog.vm.refundError
                        text: dialog.vm.amountText
                        onEdited: (typed) => dialog.vm.setAmountText(typed)
                    }
                }
                Text { objectName: "packageRefundCeiling"; Layout.fillWidth: true; wrapMode: Text.Wrap; text: dialog.vm.ceilingLine; textFormat: Text.PlainText; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                Text { objectName: "packageRefundCardEstimate"; visible: text !== ""; Layout.fillWidth: true; wrapMode: Text.Wrap; text: dialog.vm.cardEstimate; textFormat: Text.PlainText; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                FormFieldLabel {
                    label: Loc.tr3("Commission clawback", "抽成倒扣", "抽成倒扣")
                    gap: 0
                    GlassTextField {
                        objectName: "packageRefundClawback"
                        Layout.fillWidth: true
                        enabled: dialog.vm.clawbackEnabled
                        opacity: enabled ? 1 : 0.5
                        prefixText: "$"
                        hintText: "—"
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        validator: RegularExpressionValidator { regularExpression: /^-?\d*\.?\d*$/ }
                        errorText: dialog.vm.clawbackError
                        text: dialog.vm.clawbackText
                        onEdited: (typed) => dialog.vm.setClawbackText(typed)
                    }
                }
                Text { objectName: "packageRefundClawbackHint"; visible: dialog.vm.clawbackError === ""; Layout.fillWidth: true; wrapMode: Text.Wrap; text: dialog.vm.clawbackHint; textFormat: Text.PlainText; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                Text {
                    objectName: "packageRefundOldPrimary"
                    visible: dialog.vm.oldPrimary
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: Loc.tr3("Update the main device to refund this order. It cannot work out the refund amount yet.",
                                  "請先更新主機才能退款此訂單。主機目前無法計算退款金額。", "请先更新主机才能退款此订单。主机目前无法计算退款金额。")
                    color: Theme.error
                    font: Theme.font("caption", Ui.sx)
                }
                Text {
                    objectName: "packageRefundRetry"
                    visible: dialog.vm.canRetry
                    text: Loc.tr3("Retry", "重試", "重试")
                    color: Theme.accent
                    font: Theme.font("textButton", Ui.sx)
                    MouseArea { anchors.fill: parent; anchors.margins: -Ui.r(10); onClicked: dialog.vm.retry() }
                }
                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: Loc.tr3("Reversed from the seller's commission — not added to the customer's refund above",
                                  "從賣卡員工的佣金扣回，不會加到上方客戶的退款金額中", "从卖卡员工的佣金扣回，不会加到上方客户的退款金额中")
                    color: Theme.mutedText
                    font: Theme.font("caption", Ui.sx)
                }
                Text {
                    objectName: "packageRefundSellerInactive"
                    visible: dialog.vm.sellerInactive
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: Loc.tr3("Seller no longer active — clawback defaults to 0", "賣卡員工已離職——倒扣預設為 0", "卖卡员工已离职——倒扣默认为 0")
                    color: Theme.mutedText
                    font: Theme.font("caption", Ui.sx)
                }
                FormFieldLabel {
                    label: Loc.tr3("Reason", "原因", "原因")
                    gap: 0
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: Ui.h(64)
                        radius: Ui.r(Theme.radiusLg)
                        color: Theme.dark ? Theme.withAlpha(Theme.text, 0.05) : Theme.withAlpha(Theme.cardSurface, 0.7)
                        border.width: reasonInput.activeFocus ? 2 : 1
                        border.color: reasonInput.activeFocus ? Theme.accent : Theme.controlOutline
                        TextEdit {
                            id: reasonInput
                            objectName: "packageRefundReason"
                            anchors { fill: parent; margins: Ui.w(Theme.spaceMd) }
                            wrapMode: TextEdit.Wrap
                            textFormat: TextEdit.PlainText
                            color: Theme.text
                            font: Theme.font("bodyCompact", Ui.sx)
                            onTextChanged: if (text !== dialog.vm.reason) dialog.vm.setReason(text)
                        }
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: info.implicitHeight + Ui.h(20)
                    radius: Ui.r(Theme.radiusMd)
                    color: Theme.withAlpha(Theme.accent, 0.10)
                    Text {
                        id: info
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: Ui.w(Theme.spaceMd) }
                        wrapMode: Text.Wrap
                        text: Loc.tr3("Return the money to the customer through the normal refund flow",
                                      "請透過正常退款流程將款項退還給客戶", "请通过正常退款流程将款项退还给客户")
                        color: Theme.text
                        font: Theme.font("caption", Ui.sx)
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: Ui.h(Theme.spaceSm)
                    spacing: Ui.w(Theme.spaceMd)
                    KitButton { objectName: "packageRefundCancel"; Layout.fillWidth: true; text: Loc.tr3("Cancel", "取消", "取消"); onClicked: dialog.vm.cancel() }
                    KitButton { objectName: "packageRefundConfirm"; Layout.fillWidth: true; filled: true; danger: true; enabled: dialog.vm.canRefund; text: Loc.tr3("Refund", "退款", "退款"); onClicked: dialog.vm.confirm() }
                }
            }
        }
    }
}
