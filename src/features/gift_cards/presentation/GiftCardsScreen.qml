pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// The gift cards page: the two sale switches, the search by code and every card, active and
// inactive, with its status and balance; a tap opens the card.
SettingsScaffold {
    id: screen
    objectName: "giftCardsScreen"
    required property GiftCardsScreenViewModel vm
    title: Loc.tr3("Gift Cards", "禮品卡", "礼品卡")
    subtitle: Loc.tr3("View balances, adjust, refund", "查看餘額、調整、退款", "查看余额、调整、退款")
    backShown: true
    refreshAction: function() { screen.vm.refreshPromoRules() }

    SettingsToggleTile {
        objectName: "giftCardSaleSwitch"
        Layout.fillWidth: true
        title: Loc.tr3("Enable Gift Card Sales", "啟用禮品卡銷售", "启用礼品卡销售")
        description: Loc.tr3("Show the Sell Gift Card button on the Sales screen", "在銷售頁面顯示「售出禮品卡」按鈕",
                             "在销售页面显示「售出礼品卡」按钮")
        value: screen.vm.saleEnabled
        onToggled: value => screen.vm.toggleSale(value)
    }
    SettingsToggleTile {
        objectName: "onlineGiftCardSwitch"
        Layout.fillWidth: true
        title: Loc.tr3("Show Gift Card on online store page", "在線上商店頁面顯示禮品卡", "在线上商店页面显示礼品卡")
        description: Loc.tr3("Show a Gift Card entry on the public store page. The platform setting may still hide it.",
                             "在公開商店頁面顯示禮品卡項目。平台設定仍可能將其隱藏。",
                             "在公开商店页面显示礼品卡项目。平台设置仍可能将其隐藏。")
        value: screen.vm.onlineEnabled
        onToggled: value => screen.vm.toggleOnline(value)
    }
    component PromoRuleRow: SettingsCard {
        id: ruleRow
        required property var rule
        objectName: "promoRule_" + rule.name
        Layout.fillWidth: true
        RowLayout {
            width: parent.width
            spacing: Ui.w(Theme.spaceMd)
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Ui.h(2)
                Text {
                    Layout.fillWidth: true
                    text: ruleRow.rule.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                    font: Theme.font("titleMedium", Ui.sx)
                }
                Text {
                    Layout.fillWidth: true
                    text: ruleRow.rule.amountsText
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
            }
            StatusPill {
                objectName: "promoRuleStatus_" + ruleRow.rule.name
                compact: true
                text: ruleRow.rule.statusText
                tone: ruleRow.rule.status === "live" ? Theme.success : ruleRow.rule.status === "scheduled" ? Theme.accent
                                                     : ruleRow.rule.status === "ended" ? Theme.danger : Theme.mutedText
            }
            KitButton {
                objectName: "promoRuleEdit_" + ruleRow.rule.name
                text: Loc.tr3("Edit", "編輯", "编辑")
                onClicked: screen.vm.openRuleForm(ruleRow.rule.id)
            }
            KitButton {
                objectName: "promoRuleToggle_" + ruleRow.rule.name
                text: ruleRow.rule.enabled ? Loc.tr3("Disable", "停用", "停用") : Loc.tr3("Enable", "啟用", "启用")
                onClicked: screen.vm.toggleRule(ruleRow.rule.id)
            }
        }
    }

    SettingsSectionHeader {
        Layout.fillWidth: true
        title: Loc.tr3("Gift Card Promotions", "禮品卡促銷", "礼品卡促销")
        iconName: "sparkle"
        trailing: KitButton {
            objectName: "promoRuleAdd"
            text: "+ " + Loc.tr3("Add Rule", "新增規則", "新增规则")
            onClicked: screen.vm.openRuleForm(0)
        }
    }
    Text {
        objectName: "promoRulesNote"
        Layout.fillWidth: true
        visible: screen.vm.promoState === "empty" || screen.vm.promoState === "error"
        horizontalAlignment: Text.AlignHCenter
        text: screen.vm.promoState === "error" ? screen.vm.promoErrorText : Loc.tr3("No promo rules yet", "尚無促銷規則", "尚无促销规则")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        visible: screen.vm.promoState === "loading"
        running: visible
    }
    Repeater {
        model: screen.vm.activeRules
        delegate: PromoRuleRow {
            required property var modelData
            rule: modelData
        }
    }
    Item {
        id: inactiveHeader
        objectName: "promoInactiveHeader"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.max(48, Ui.h(48))
        visible: screen.vm.inactiveRules.length > 0
        Accessible.role: Accessible.Button
        Accessible.name: inactiveText.text
        Accessible.checked: screen.vm.inactiveExpanded
        RowLayout {
            anchors.fill: parent
            Text {
                id: inactiveText
                Layout.fillWidth: true
                text: Loc.tr3("Inactive (", "未啟用（", "未启用（") + screen.vm.inactiveRules.length + Loc.tr3(")", "）", "）")
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("labelStrong", Ui.sx)
            }
            AppIcon {
                name: screen.vm.inactiveExpanded ? "chevron-up" : "chevron-down"
                size: Ui.r(18)
                color: Theme.mutedText
            }
        }
        TapHandler { onTapped: screen.vm.inactiveExpanded = !screen.vm.inactiveExpanded }
    }
    Repeater {
        model: screen.vm.inactiveExpanded ? screen.vm.inactiveRules : []
        delegate: PromoRuleRow {
            required property var modelData
            rule: modelData
        }
    }

    MenuGlassSearchField {
        id: search
        objectName: "giftCardSearch"
        Layout.fillWidth: true
        query: screen.vm.query
        hintText: Loc.tr3("Search by code", "以卡號搜尋", "以卡号搜寻")
        clearTooltip: Loc.tr3("Clear", "清除", "清除")
        onQueryEdited: text => screen.vm.setSearch(text)
    }
    SettingsState {
        objectName: "giftCardsState"
        Layout.fillWidth: true
        visible: screen.vm.listState !== "rows"
        loading: screen.vm.listState === "loading"
        error: screen.vm.listState === "error" ? screen.vm.errorText : undefined
        iconName: "credit-card"
        title: Loc.tr3("No gift cards yet.", "尚無禮品卡。", "尚无礼品卡。")
    }
    Repeater {
        model: screen.vm.listState === "rows" ? screen.vm.rows : []
        delegate: SettingsCard {
            id: row
            required property var modelData
            objectName: "giftCardRow_" + modelData.code
            Layout.fillWidth: true
            tappable: true
            onTapped: if (screen.router) screen.router.push(screen.vm.detailLocation(row.modelData.id))
            RowLayout {
                width: parent.width
                spacing: Ui.w(Theme.spaceMd)
                Rectangle {
                    Layout.preferredWidth: Ui.r(40)
                    Layout.preferredHeight: Ui.r(40)
                    radius: Ui.r(Theme.radiusMd)
                    color: Theme.withAlpha(Theme.accent, 0.12)
                    AppIcon {
                        anchors.centerIn: parent
                        name: "credit-card"
                        size: Ui.r(20)
                        color: Theme.accent
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: row.modelData.code
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                    font: Theme.font("titleMedium", Ui.sx)
                }
                StatusPill {
                    objectName: "giftCardStatus_" + row.modelData.code
                    compact: true
                    text: row.modelData.active ? Loc.tr3("Active", "使用中", "使用中") : Loc.tr3("Inactive", "已停用", "已停用")
                    tone: row.modelData.active ? Theme.success : Theme.mutedText
                }
                Text {
                    text: row.modelData.balanceText
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("titleSmall", Ui.sx)
                }
                AppIcon {
                    name: "chevron-right"
                    size: Ui.r(18)
                    color: Theme.mutedText
                }
            }
        }
    }
}
