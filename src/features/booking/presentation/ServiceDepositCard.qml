import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The service form's "Online booking deposit" card over its deposit draft: whether online bookings
// of the service require a deposit, and the service's own amount in place of the store's. Shown
// while the store takes deposits, or when the service had deposit settings when the form opened.
FormCard {
    id: card
    required property ServiceDepositDraft draft
    property string priceType: "fixed"
    // The store's deposit rule: known and switched on; its services scope ("all" or "selected").
    property bool depositsOn: false
    property string servicesScope: "all"

    objectName: "serviceDepositCard"
    visible: card.draft.cardShown || card.depositsOn
    title: Loc.tr3("Online booking deposit", "線上預約定金", "线上预约定金")
    iconName: "credit-card"

    Text {
        objectName: "serviceDepositOffNote"
        visible: !card.depositsOn
        Layout.fillWidth: true
        Layout.bottomMargin: Ui.h(Theme.spaceXs)
        text: Loc.tr3("Deposits are switched off for the store. The values below are kept; clear them if you no longer want them.",
                      "本店目前未啟用定金。以下設定會保留；若不再需要，請自行清除。",
                      "本店目前未启用定金。以下设置会保留；若不再需要，请自行清除。")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }
    FormSwitchRow {
        switchName: "depositRequiredSwitch"
        title: Loc.tr3("Requires a deposit", "需要定金", "需要定金")
        subtitle: card.priceType !== "fixed"
                  ? Loc.tr3("Only services with a fixed price can require a deposit. Set a fixed price first.",
                            "只有固定定價的服務才能要求定金。請先設定固定價格。",
                            "只有固定定价的服务才能要求定金。请先设置固定价格。")
                  : card.servicesScope === "all"
                    ? Loc.tr3("The store rule currently covers all services, so this mark only matters if you switch it to Selected services.",
                              "本店規則目前涵蓋所有服務，只有改為「指定服務」時此標記才會生效。",
                              "本店规则目前涵盖所有服务，只有改为「指定服务」时此标记才会生效。")
                    : Loc.tr3("Online bookings for this service collect a deposit when the store rule is set to Selected services.",
                              "本店規則設為「指定服務」時，此服務的線上預約會收取定金。",
                              "本店规则设为「指定服务」时，此服务的线上预约会收取定金。")
        value: card.draft.required
        // Without a fixed price the mark can be taken off, never put on.
        canChange: card.priceType === "fixed" || card.draft.required
        onToggled: value => card.draft.required = value
    }
    FormSwitchRow {
        switchName: "depositOverrideSwitch"
        title: Loc.tr3("Use a different amount for this service", "此服務使用不同金額", "此服务使用不同金额")
        subtitle: Loc.tr3("Otherwise the store's deposit amount applies.", "否則套用本店的定金金額。", "否则套用本店的定金金额。")
        value: card.draft.overrideOn
        onToggled: value => card.draft.overrideOn = value
    }
    Text {
        Layout.fillWidth: true
        text: Loc.tr3("This amount is used whenever this service is in the deposit scope. \"Requires a deposit\" only decides that when the store uses Selected services.",
                      "只要此服務在定金範圍內就會使用這個金額。「需要定金」只在本店使用「指定服務」時決定範圍。",
                      "只要此服务在定金范围内就会使用这个金额。「需要定金」只在本店使用「指定服务」时决定范围。")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }
    ColumnLayout {
        objectName: "depositOverrideBlock"
        Layout.fillWidth: true
        visible: card.draft.overrideOn
        spacing: Ui.h(Theme.spaceSm)
        SettingsChipGroup {
            objectName: "depositOverrideMode"
            values: ["percent", "fixed"]
            selected: card.draft.mode
            labelOf: value => value === "percent" ? Loc.tr3("Percent", "百分比", "百分比")
                                                  : Loc.tr3("Fixed amount", "固定金額", "固定金额")
            onChosen: value => card.draft.mode = value
        }
        Text {
            objectName: "depositOverrideModeError"
            visible: card.draft.modeMissing
            Layout.fillWidth: true
            text: Loc.tr3("Choose Percent or Fixed amount.", "請選擇百分比或固定金額。", "请选择百分比或固定金额。")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.error
            font: Theme.font("caption", Ui.sx)
        }
        DepositMoneyField {
            Layout.preferredWidth: implicitWidth
            objectName: "depositOverrideValueField"
            visible: card.draft.mode.length > 0
            readonly property bool percent: card.draft.mode === "percent"
            decimal: !percent
            prefixText: percent ? "" : KitRules.moneyFieldPrefix()
            suffixText: percent ? "%" : ""
            hintText: percent ? "1–100" : "0.00"
            errorText: !card.draft.valueInvalid ? ""
                       : percent ? Loc.tr3("Enter a percent from 1 to 100.", "請輸入 1 到 100 的百分比。", "请输入 1 到 100 的百分比。")
                                 : Loc.tr3("Enter an amount above $0.", "請輸入大於 $0 的金額。", "请输入大于 $0 的金额。")
            text: card.draft.valueText
            onEdited: text => card.draft.valueText = text
        }
    }
    Text {
        objectName: "depositOtherError"
        visible: card.draft.otherErrorText.length > 0
        Layout.fillWidth: true
        Layout.topMargin: Ui.h(Theme.spaceXs)
        text: card.draft.otherErrorText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.error
        font: Theme.font("caption", Ui.sx)
    }
}
