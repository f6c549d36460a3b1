pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A gift card promotion: name, purchase and bonus amounts, optional first and last day, and the
// switch. "Save Rule" closes with true once the primary kept it; "Cancel" with false; a tap outside
// with nothing.
KitDialog {
    id: dialog
    objectName: "promoRuleForm"
    required property PromoRuleFormViewModel vm
    title: Loc.tr3("Gift Card Promotions", "禮品卡促銷", "礼品卡促销")
    panelWidth: Math.min(Ui.w(520), 520 * Ui.sr)

    Connections {
        target: dialog.vm
        function onSaved() { dialog.answer(true) }
    }

    component DateRow: Column {
        id: dateRow
        property string label
        property string text
        property bool chosen: false
        property string pickName
        property string clearName
        signal pick()
        signal clear()
        spacing: Ui.h(4)
        Text {
            text: dateRow.label
            textFormat: Text.PlainText
            color: Theme.mutedText
            font: Theme.font("caption", Ui.sx)
        }
        RowLayout {
            width: dateRow.width
            KitButton {
                objectName: dateRow.pickName
                Layout.fillWidth: true
                text: dateRow.text
                onClicked: dateRow.pick()
            }
            MenuIconBtn {
                objectName: dateRow.clearName
                visible: dateRow.chosen
                iconName: "close"
                tooltip: Loc.tr3("Clear date", "清除日期", "清除日期")
                onTapped: dateRow.clear()
            }
        }
    }

    FormFieldLabel {
        width: parent.width
        label: Loc.tr3("Rule name", "規則名稱", "规则名称")
        gap: 0
        GlassTextField {
            objectName: "promoRuleName"
            Layout.fillWidth: true
            text: dialog.vm.name
            errorText: dialog.vm.nameError
            onEdited: text => dialog.vm.name = text
        }
    }
    Row {
        id: amounts
        width: parent.width
        spacing: Ui.w(Theme.spaceMd)
        FormFieldLabel {
            width: (amounts.width - amounts.spacing) / 2
            label: Loc.tr3("Purchase amount", "購買金額", "购买金额")
            gap: 0
            GlassTextField {
                objectName: "promoRuleThreshold"
                Layout.fillWidth: true
                text: dialog.vm.threshold
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                errorText: dialog.vm.thresholdError
                onEdited: text => dialog.vm.threshold = text
            }
        }
        FormFieldLabel {
            width: (amounts.width - amounts.spacing) / 2
            label: Loc.tr3("Bonus amount", "贈送金額", "赠送金额")
            gap: 0
            GlassTextField {
                objectName: "promoRuleBonus"
                Layout.fillWidth: true
                text: dialog.vm.bonus
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                errorText: dialog.vm.bonusError
                onEdited: text => dialog.vm.bonus = text
            }
        }
    }
    Text {
        objectName: "promoRuleCardValue"
        width: parent.width
        visible: text.length > 0
        text: dialog.vm.cardValueText
        textFormat: Text.PlainText
        color: Theme.accent
        font: Theme.font("labelStrong", Ui.sx)
    }
    Row {
        id: dates
        width: parent.width
        spacing: Ui.w(Theme.spaceMd)
        DateRow {
            width: (dates.width - dates.spacing) / 2
            label: Loc.tr3("Start date (optional)", "開始日期（選填）", "开始日期（选填）")
            text: dialog.vm.startText
            chosen: dialog.vm.hasStart
            pickName: "promoStartDate"
            clearName: "promoStartDateClear"
            onPick: dialog.vm.pickStart()
            onClear: dialog.vm.clearStart()
        }
        DateRow {
            width: (dates.width - dates.spacing) / 2
            label: Loc.tr3("End date (optional)", "結束日期（選填）", "结束日期（选填）")
            text: dialog.vm.endText
            chosen: dialog.vm.hasEnd
            pickName: "promoEndDate"
            clearName: "promoEndDateClear"
            onPick: dialog.vm.pickEnd()
            onClear: dialog.vm.clearEnd()
        }
    }
    FormSwitchRow {
        width: parent.width
        switchName: "promoRuleEnabled"
        title: Loc.tr3("Rule active", "啟用規則", "启用规则")
        value: dialog.vm.enabled
        onToggled: value => dialog.vm.enabled = value
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        Item { Layout.fillWidth: true }
        KitButton {
            objectName: "promoRuleCancel"
            enabled: !dialog.vm.saving
            text: Loc.tr3("Cancel", "取消", "取消")
            onClicked: dialog.answer(false)
        }
        KitButton {
            objectName: "promoRuleSave"
            filled: true
            enabled: !dialog.vm.saving
            text: dialog.vm.saving ? "…" : Loc.tr3("Save Rule", "儲存規則", "保存规则")
            onClicked: dialog.vm.save()
        }
    }
}
