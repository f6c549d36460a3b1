pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The store-wide money and workflow rules, written key by key by the save button; the business day
// cutoff and this device's notification sound are stored as soon as they change.
SettingsScaffold {
    id: screen
    objectName: "generalSettingsScreen"
    required property GeneralSettingsViewModel vm
    required property var pageRouter
    readonly property var v: vm.values

    router: pageRouter
    title: Loc.tr3("General Settings", "一般設定", "一般设置")
    subtitle: vm.loaded ? Loc.tr3("General Settings", "稅率・附加費・小費", "税率・附加费・小费") : ""
    trailing: SettingsSaveIconButton {
        objectName: "generalSettingsSave"
        visible: screen.vm.loaded
        tooltip: Loc.tr3("Save Settings", "儲存設定", "保存设置")
        saving: screen.vm.saving
        onActivated: screen.vm.save()
    }
    Component.onCompleted: vm.load()

    // The spinner, or the failure with Retry right under it, centred in the page's free height.
    Item {
        // The scaffold gives a placeholder section the height its sections leave free.
        readonly property bool asSliver: true
        visible: !screen.vm.loaded
        Layout.fillWidth: true
        Layout.fillHeight: true
        implicitHeight: placeholderColumn.implicitHeight
        Column {
            id: placeholderColumn
            anchors.centerIn: parent
            width: parent.width
            spacing: 0
            SettingsState {
                objectName: "generalSettingsState"
                width: parent.width
                loading: screen.vm.loadError.length === 0
                error: screen.vm.loadError.length > 0 ? screen.vm.loadError : undefined
            }
            SettingsSecondaryButton {
                objectName: "generalSettingsRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: screen.vm.loadError.length > 0
                text: Loc.tr3("Retry", "重試", "重试")
                onClicked: screen.vm.load()
            }
        }
    }

    ColumnLayout {
        objectName: "generalSettingsBody"
        visible: screen.vm.loaded
        Layout.fillWidth: true
        spacing: Ui.h(Theme.spaceMd)

        SettingsSectionHeader { objectName: "sectionTax"; title: Loc.tr3("Tax & Fees", "稅率與費用", "税率与费用"); iconName: "percent" }
        SettingsCard {
            GeneralNumberField {
                vm: screen.vm; key: "serviceTax"; decimals: 3
                label: Loc.tr3("Service Tax Rate", "服務稅率", "服务税率")
                placeholder: "8.50"; suffixText: "%"
                helpText: Loc.tr3("Applied to service lines. Typically 8.5% or 10%", "套用於服務項目，通常為 8.5% 或 10%", "套用于服务项目，通常为 8.5% 或 10%")
            }
            GeneralNumberField {
                vm: screen.vm; key: "productTax"; decimals: 3
                label: Loc.tr3("Product Tax Rate", "商品稅率", "商品税率")
                placeholder: "8.50"; suffixText: "%"
                helpText: Loc.tr3("Applied to retail product lines. Typically 8.5% or 10%", "套用於零售商品，通常為 8.5% 或 10%", "套用于零售商品，通常为 8.5% 或 10%")
            }
            FormFieldLabel {
                Layout.fillWidth: true
                label: Loc.tr3("Pricing Adjustment", "價格調整", "价格调整")
                GeneralChipToggle {
                    objectName: "pricingAdjustmentToggle"
                    value: screen.v.pricingAdjustmentMode
                    chips: [
                        { value: "none", icon: "block", label: Loc.tr3("None", "不使用", "不使用") },
                        { value: "surcharge", icon: "credit-card", label: Loc.tr3("Credit Card Surcharge", "刷卡附加費", "刷卡附加费") },
                        { value: "cash_discount", icon: "money", label: Loc.tr3("Cash Discount", "現金折扣", "现金折扣") }
                    ]
                    onChosen: value => screen.vm.set("pricingAdjustmentMode", value)
                }
            }
            GeneralNumberField {
                visible: screen.v.pricingAdjustmentMode === "surcharge"
                vm: screen.vm; key: "surcharge"
                label: "Surcharge"; placeholder: "0.00"; suffixText: "%"
                helpText: Loc.tr3("Enter 0 if not applicable", "不收取請填 0", "不收取请填 0")
            }
            Text {
                visible: screen.v.pricingAdjustmentMode === "surcharge"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("caption", Ui.sx)
                text: Loc.tr3("Credit-card surcharges apply to credit cards only — never debit or prepaid cards. Capped at your actual card-processing cost or 3%, whichever is lower. You must register with your card networks at least 30 days before surcharging, and surcharging is banned outright in CA, CT, ME, and MA. If you can't tell credit from debit at the register, use Cash Discount instead — it's simpler to comply with everywhere.",
                              "刷卡附加費僅適用於信用卡，不可用於簽帳卡或預付卡；上限為實際刷卡手續費或 3%（取較低者）。須在收取前至少 30 天向卡組織登記，CA、CT、ME 與 MA 全面禁止。若櫃台無法分辨信用卡與簽帳卡，請改用現金折扣，各地都較容易合規。",
                              "刷卡附加费仅适用于信用卡，不可用于借记卡或预付卡；上限为实际刷卡手续费或 3%（取较低者）。须在收取前至少 30 天向卡组织登记，CA、CT、ME 与 MA 全面禁止。若柜台无法分辨信用卡与借记卡，请改用现金折扣，各地都较容易合规。")
            }
            GeneralNumberField {
                visible: screen.v.pricingAdjustmentMode === "cash_discount"
                vm: screen.vm; key: "cashDiscount"
                label: Loc.tr3("Cash Discount Rate", "現金折扣率", "现金折扣率"); placeholder: "0.00"; suffixText: "%"
                helpText: Loc.tr3("Enter 0 if not applicable", "不提供請填 0", "不提供请填 0")
            }
        }

        SettingsSectionHeader { objectName: "sectionDiscount"; title: Loc.tr3("Discount", "折扣", "折扣") }
        SettingsCard {
            GeneralNumberField {
                vm: screen.vm; key: "discountLimit"
                label: Loc.tr3("Discount Limit", "折扣上限", "折扣上限"); placeholder: "10.00"; suffixText: "%"
                helpText: Loc.tr3("A discount above this percent of the sale requires a manager PIN", "超過銷售額此比例的折扣需要經理 PIN", "超过销售额此比例的折扣需要经理 PIN")
            }
        }

        SettingsSectionHeader { objectName: "sectionTips"; title: Loc.tr3("Tip Calculation", "小費計算", "小费计算") }
        SettingsToggleTile {
            title: Loc.tr3("Tip Base Includes Tax", "小費含稅計算", "小费含税计算")
            description: screen.v.tipBaseIncludesTax ? "Tip = (Subtotal + Tax) × %" : "Tip = Subtotal × %"
            value: screen.v.tipBaseIncludesTax
            onToggled: value => screen.vm.set("tipBaseIncludesTax", value)
        }
        SettingsCard {
            Text {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("bodyMedium", Ui.sx)
                text: Loc.tr3("When enabled, tip is calculated on the tax-inclusive amount", "開啟後，小費以含稅金額計算", "开启后，小费以含税金额计算")
            }
        }
        SettingsCard {
            SettingsField {
                id: tipsField
                objectName: "tipsField"
                label: Loc.tr3("Suggested Tip Percentages", "建議小費比例", "建议小费比例")
                placeholder: "15,18,20,25"
                helpText: Loc.tr3("Comma-separated percentages, up to 4, each 100 or less (up to 2 decimals), e.g. 15,18.5,20,25 — shown as checkout chips and printed on the receipt",
                                  "以逗號分隔，最多 4 組，每組不超過 100（最多 2 位小數），例如 15,18.5,20,25 — 顯示於結帳按鈕並印在收據上",
                                  "以逗号分隔，最多 4 组，每组不超过 100（最多 2 位小数），例如 15,18.5,20,25 — 显示于结账按钮并印在收据上")
                errorText: screen.vm.tipError
                text: screen.v.tips
                onEdited: t => screen.vm.set("tips", t)
                RegularExpressionValidator { id: tipChars; regularExpression: /^[0-9,.\s]*$/ }
                Component.onCompleted: input.validator = tipChars
            }
        }

        SettingsSectionHeader { objectName: "sectionExtraTime"; title: Loc.tr3("Extra time", "額外時間", "额外时间") }
        SettingsToggleTile {
            title: Loc.tr3("Allow bookings during processing", "處理時間可接預約", "处理时间可接预约")
            description: Loc.tr3("Staff can accept another client while dye/treatment is processing", "染髮或護理等待時，技師可接待另一位客人", "染发或护理等待时，技师可接待另一位客人")
            value: screen.v.allowBookingDuringProcessing
            onToggled: value => screen.vm.set("allowBookingDuringProcessing", value)
        }

        SettingsSectionHeader { objectName: "sectionServiceFlow"; title: Loc.tr3("Service flow", "服務流程", "服务流程") }
        SettingsCard {
            FormFieldLabel {
                Layout.fillWidth: true
                label: Loc.tr3("Operating Mode", "營運模式", "营运模式")
                GlassDropdownMenu {
                    objectName: "operatingModeDropdown"
                    Layout.fillWidth: true
                    width: parent ? parent.width : implicitWidth
                    initialValue: screen.v.operatingMode
                    entries: [
                        { value: "walkInQueue", label: Loc.tr3("Walk-in Queue", "現場排隊", "现场排队") },
                        { value: "directSeatPrep", label: Loc.tr3("Direct Seat & Prep", "先帶位再準備", "先带位再准备") },
                        { value: "appointmentOnly", label: Loc.tr3("Appointment-only", "僅預約制", "仅预约制") }
                    ]
                    onChosen: value => screen.vm.set("operatingMode", value)
                }
            }
        }
        SettingsToggleTile {
            title: Loc.tr3("Auto-assign technician", "自動指派技師", "自动指派技师")
            description: Loc.tr3("When a customer doesn't pick a technician, automatically assign whoever is free and has the lowest sales today, so everyone gets a fair share of walk-ins.",
                                 "顧客未指定技師時，自動指派目前空閒且今日業績最低的技師，讓每位都公平分配到現場客。",
                                 "顾客未指定技师时，自动指派当前空闲且今日业绩最低的技师，让每位都公平分配到现场客。")
            value: screen.v.autoAssignStaff
            onToggled: value => screen.vm.set("autoAssignStaff", value)
        }
        SettingsToggleTile {
            title: Loc.tr3("Start service immediately", "立即開始服務", "立即开始服务")
            description: Loc.tr3("Tickets go straight into In Service instead of the waiting area.", "工單直接進入服務中，不經過等候區。", "工单直接进入服务中，不经过等候区。")
            value: screen.v.autoStartService
            onToggled: value => screen.vm.set("autoStartService", value)
        }
        SettingsToggleTile {
            title: Loc.tr3("Prompt staff selection on service add", "加入服務時選擇技師", "加入服务时选择技师")
            description: Loc.tr3("Show a staff picker each time a service is added to the cart.", "每次加入服務到購物車時顯示技師選擇。", "每次加入服务到购物车时显示技师选择。")
            value: screen.v.promptStaffOnServiceAdd
            onToggled: value => screen.vm.set("promptStaffOnServiceAdd", value)
        }
        SettingsCard {
            objectName: "staffLoadCard"
            FormFieldLabel {
                Layout.fillWidth: true
                label: Loc.tr3("Staff load", "技師負荷", "技师负荷")
                GeneralChipToggle {
                    objectName: "staffLoadToggle"
                    value: screen.v.staffLoadByDuration ? "duration" : "count"
                    chips: [
                        { value: "count", icon: "", label: Loc.tr3("By number of services", "依服務數量", "按服务数量") },
                        { value: "duration", icon: "", label: Loc.tr3("By duration", "依服務時間", "按服务时长") }
                    ]
                    onChosen: value => screen.vm.setStaffLoadByDuration(value === "duration")
                }
            }
            GeneralNumberField {
                objectName: "staffLoadUnitField"
                visible: screen.v.staffLoadByDuration
                vm: screen.vm; key: "staffLoadMinutes"; decimals: 0
                label: Loc.tr3("Minutes that count as 1 service", "幾分鐘算 1 個服務", "几分钟算 1 个服务")
                placeholder: "60"
                errorText: screen.vm.staffLoadError
            }
            Text {
                visible: !screen.v.staffLoadByDuration
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                lineHeight: 1.5
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("caption", Ui.sx)
                text: Loc.tr3("Every service counts as 1, however long it takes.", "每個服務都算 1，不論做多久。", "每个服务都算 1，不管做多久。")
            }
            Rectangle {
                id: examples
                objectName: "staffLoadExamples"
                readonly property var shown: screen.v.staffLoadByDuration ? screen.vm.staffLoadExamplesFor(screen.v.staffLoadMinutes) : ({})
                visible: shown.title !== undefined
                Layout.fillWidth: true
                implicitHeight: exampleColumn.implicitHeight + 2 * Ui.r(Theme.spaceMd)
                radius: Ui.r(Theme.radiusMd)
                color: Theme.clear
                border.width: 1
                border.color: Theme.cardOutline
                Column {
                    id: exampleColumn
                    x: Ui.r(Theme.spaceMd); y: Ui.r(Theme.spaceMd)
                    width: parent.width - 2 * Ui.r(Theme.spaceMd)
                    spacing: Ui.h(2)
                    Text { text: examples.shown.title || ""; color: Theme.text; font: Theme.font("labelStrong", Ui.sx); textFormat: Text.PlainText }
                    Repeater {
                        model: examples.shown.rows || []
                        Text { required property string modelData; text: modelData; color: Theme.mutedText; font: Theme.font("caption", Ui.sx); lineHeight: 1.5; textFormat: Text.PlainText }
                    }
                    Text { width: parent.width; wrapMode: Text.Wrap; text: examples.shown.note || ""; color: Theme.mutedText; font: Theme.font("caption", Ui.sx); lineHeight: 1.5; textFormat: Text.PlainText }
                }
            }
        }

        SettingsSectionHeader { objectName: "sectionSession"; title: Loc.tr3("Business session", "營業班次", "营业班次") }
        SettingsToggleTile {
            title: Loc.tr3("Cash reconciliation", "現金對帳", "现金对账")
            description: Loc.tr3("Prompt for starting float and counted cash at open/close", "開班與結班時輸入備用金與點算現金", "开班与结班时输入备用金与点算现金")
            value: screen.v.cashReconciliation
            onToggled: value => screen.vm.set("cashReconciliation", value)
        }
        SettingsCard {
            GeneralNumberField {
                vm: screen.vm; key: "variance"
                label: Loc.tr3("Variance alert threshold", "差額警示門檻", "差额警示门槛"); placeholder: "0.00"
                helpText: Loc.tr3("Warn and require a reason when over/short by more than this (0 = off)", "長短款超過此金額時警示並要求原因（0 = 關閉）", "长短款超过此金额时警示并要求原因（0 = 关闭）")
            }
        }
        SettingsToggleTile {
            title: Loc.tr3("Blind close", "盲點結班", "盲点结班")
            description: Loc.tr3("Hide expected cash while counting at close-out", "結班點算時隱藏應有現金", "结班点算时隐藏应有现金")
            value: screen.v.blindClose
            onToggled: value => screen.vm.set("blindClose", value)
        }
        SettingsCard {
            objectName: "cutoffCard"
            tappable: true
            onTapped: screen.vm.pickCutoff()
            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    Text { Layout.fillWidth: true; text: Loc.tr3("Business day cutoff", "營業日切換時間", "营业日切换时间"); color: Theme.text; font: Theme.font("titleMedium", Ui.sx); textFormat: Text.PlainText }
                    Text {
                        Layout.fillWidth: true; wrapMode: Text.Wrap; color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx); textFormat: Text.PlainText
                        text: Loc.tr3("Activity before this time counts as the previous business day (deep-night trading)", "此時間之前的營業算作前一個營業日（深夜營業）", "此时间之前的营业算作前一个营业日（深夜营业）")
                    }
                }
                Text { objectName: "cutoffText"; text: screen.v.cutoff; color: Theme.accent; font: Theme.font("titleMedium", Ui.sx); textFormat: Text.PlainText }
                AppIcon { name: "clock"; size: Ui.r(22); color: Theme.accent }
            }
        }

        SettingsSectionHeader { objectName: "sectionCommission"; title: Loc.tr3("Commission Mode", "佣金模式", "佣金模式") }
        SettingsToggleTile {
            title: Loc.tr3("Commission Mode", "佣金模式", "佣金模式")
            description: screen.v.commissionByService ? Loc.tr3("By service rate", "依服務比例", "按服务比例") : Loc.tr3("By staff rate (per-stylist)", "依員工比例（每位設計師）", "按员工比例（每位设计师）")
            value: screen.v.commissionByService
            onToggled: value => screen.vm.set("commissionByService", value)
        }
        SettingsCard {
            Text {
                Layout.fillWidth: true; wrapMode: Text.Wrap; color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx); textFormat: Text.PlainText
                text: Loc.tr3("Applied at checkout. Changing it only affects future tickets.", "於結帳時套用，變更只影響之後的工單。", "于结账时套用，变更只影响之后的工单。")
            }
        }
        SettingsToggleTile {
            title: Loc.tr3("Commission on discounted price", "以折扣後價格計算佣金", "以折扣后价格计算佣金")
            description: Loc.tr3("When on, staff commission is calculated on the price after discounts. When off, it uses the full pre-discount price. Applied at checkout; only affects future tickets.",
                                 "開啟時以折扣後價格計算員工佣金；關閉時以折扣前原價計算。於結帳時套用，只影響之後的工單。",
                                 "开启时以折扣后价格计算员工佣金；关闭时以折扣前原价计算。于结账时套用，只影响之后的工单。")
            value: screen.v.commissionOnDiscounted
            onToggled: value => screen.vm.set("commissionOnDiscounted", value)
        }
        SettingsCard {
            GeneralChipToggle {
                objectName: "productCommissionToggle"
                value: screen.v.productCommissionType
                chips: [
                    { value: "percent", icon: "percent", label: Loc.tr3("Percent", "百分比", "百分比") },
                    { value: "flat", icon: "money", label: Loc.tr3("Flat", "固定金額", "固定金额") }
                ]
                onChosen: value => screen.vm.set("productCommissionType", value)
            }
            GeneralNumberField {
                visible: screen.v.productCommissionType !== "flat"
                vm: screen.vm; key: "commissionRate"
                label: Loc.tr3("Retail product commission rate (%)", "零售商品佣金比例（%）", "零售商品佣金比例（%）"); placeholder: "0.00"; suffixText: "%"
                helpText: Loc.tr3("Flat commission paid to the seller on retail products. 0 = no product commission.", "零售商品支付給銷售者的佣金。0 = 無商品佣金。", "零售商品支付给销售者的佣金。0 = 无商品佣金。")
            }
            FormFieldLabel {
                objectName: "flatCommissionField"
                visible: screen.v.productCommissionType === "flat"
                Layout.fillWidth: true
                label: Loc.tr3("Flat commission *", "固定佣金 *", "固定佣金 *")
                ColumnLayout {
                    width: parent ? parent.width : implicitWidth
                    GlassTextField {
                        Layout.fillWidth: true
                        prefixText: "$ "
                        hintText: "0.00"
                        selectAllOnFocus: true
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        validator: RegularExpressionValidator { regularExpression: /^\d*(\.\d{0,2})?$/ }
                        text: screen.v.commissionFlat
                        onEdited: t => screen.vm.set("commissionFlat", t)
                    }
                    Text {
                        Layout.fillWidth: true; wrapMode: Text.Wrap; color: Theme.mutedText; font: Theme.font("caption", Ui.sx); textFormat: Text.PlainText
                        text: Loc.tr3("Flat commission paid to the seller on retail products. 0 = no product commission.", "零售商品支付給銷售者的佣金。0 = 無商品佣金。", "零售商品支付给销售者的佣金。0 = 无商品佣金。")
                    }
                }
            }
        }

        SettingsSectionHeader { objectName: "sectionMenuLanguage"; title: Loc.tr3("Primary menu language", "主要菜單語言", "主要菜单语言") }
        SettingsCard {
            RowLayout {
                Layout.fillWidth: true
                spacing: Ui.w(Theme.spaceMd)
                GlassDropdownMenu {
                    objectName: "menuPrimaryLocaleDropdown"
                    Layout.fillWidth: true
                    label: Loc.tr3("Primary menu language", "主要菜單語言", "主要菜单语言")
                    initialValue: screen.v.menuPrimaryLocale
                    entries: [{ value: "en", label: "English" }, { value: "zh", label: "中文" }]
                    onChosen: value => screen.vm.set("menuPrimaryLocale", value)
                }
                GlassDropdownMenu {
                    objectName: "menuAltLocaleDropdown"
                    Layout.fillWidth: true
                    label: Loc.tr3("Secondary menu language (optional)", "第二菜單語言（選填）", "第二菜单语言（选填）")
                    initialValue: screen.v.menuAltLocale
                    entries: [{ value: "", label: "— None —" }, { value: "en", label: "English" }, { value: "zh", label: "中文" }]
                    onChosen: value => screen.vm.set("menuAltLocale", value)
                }
            }
        }

        SettingsSectionHeader { objectName: "sectionNotifications"; title: Loc.tr3("Notifications", "通知", "通知") }
        SettingsToggleTile {
            title: Loc.tr3("Notification sound", "通知音效", "通知音效")
            value: screen.v.notificationSound
            onToggled: value => screen.vm.setNotificationSound(value)
        }
    }
}
