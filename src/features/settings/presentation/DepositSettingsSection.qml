pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The "Deposits" section of the appointment settings: the master switch, the amount, the optional
// conditions, which services and staff the rule covers, and its summary. Every change asks the
// page first whether the rule may be edited; the page saves the draft with its other settings.
ColumnLayout {
    id: section
    objectName: "depositSettingsSection"
    required property AppointmentGeneralSettingsViewModel vm
    readonly property DepositSettingsDraft draft: vm.deposit
    readonly property var errors: draft.errors
    readonly property string generalError: Loc.tr3("These deposit settings could not be saved. Check them and try again.",
                                                   "無法儲存這些定金設定。請檢查後再試一次。", "无法保存这些定金设置。请检查后再试一次。")
    spacing: Ui.h(Theme.spaceMd)

    function joinedLines(lines) {
        let out = ""
        for (let i = 0; i < lines.length; ++i)
            out += (i > 0 ? "\n" : "") + lines[i]
        return out
    }
    function scopeError(code, emptyText) {
        if (!code)
            return ""
        return code === "deposit_scope_selected_empty" ? emptyText : section.generalError
    }

    component ErrorLine: Text {
        Layout.fillWidth: true
        visible: text.length > 0
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.error
        font: Theme.font("caption", Ui.sx)
    }
    component Note: Text {
        Layout.fillWidth: true
        visible: text.length > 0
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }
    component SummaryCard: SettingsCard {
        id: summaryCard
        property string note
        property string summary
        Layout.fillWidth: true
        RowLayout {
            Layout.fillWidth: true
            spacing: Ui.w(Theme.spaceMd)
            AppIcon { Layout.alignment: Qt.AlignTop; name: "info"; size: Ui.r(20); color: Theme.accent; layer.enabled: true }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Ui.h(4)
                Note { text: summaryCard.note }
                KitText { objectName: "depositSummary"; Layout.fillWidth: true; wrapMode: Text.Wrap; textStyle: "titleSmall"; text: summaryCard.summary }
            }
        }
    }
    component ScopeBlock: SettingsBlock {
        id: block
        property string scope
        property int count: -1
        property string countText
        property string actionLabel
        property string errorText
        property string information
        property var labels: []
        property string note
        property string chipsName
        signal scopeChosen(string value)
        signal action()
        Layout.fillWidth: true
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Ui.h(Theme.spaceSm)
            SettingsChipGroup {
                objectName: block.chipsName
                Layout.fillWidth: true
                values: ["all", "selected"]
                selected: block.scope
                labelOf: v => v === "all" ? Loc.tr3("All", "全部", "全部") : Loc.tr3("Selected", "指定", "指定")
                onChosen: value => block.scopeChosen(value)
            }
            RowLayout {
                visible: block.scope === "selected"
                Layout.fillWidth: true
                KitText { Layout.fillWidth: true; visible: block.count >= 0; text: block.countText; color: Theme.mutedText }
                KitButton { objectName: block.chipsName + "Action"; text: block.actionLabel; onClicked: block.action() }
            }
            Flow {
                visible: block.scope === "selected" && block.labels.length > 0
                Layout.fillWidth: true
                spacing: Ui.w(6)
                Repeater {
                    model: block.labels
                    delegate: Rectangle {
                        required property string modelData
                        radius: height / 2
                        color: Theme.withAlpha(Theme.accent, 0.12)
                        width: pill.implicitWidth + Ui.w(16)
                        height: pill.implicitHeight + Ui.h(6)
                        KitText { id: pill; anchors.centerIn: parent; text: parent.modelData; textStyle: "caption" }
                    }
                }
            }
            Note { visible: block.scope === "selected" && text.length > 0; text: block.note }
            RowLayout {
                visible: block.information.length > 0
                Layout.fillWidth: true
                AppIcon { name: "info"; size: Ui.r(16); color: Theme.mutedText; layer.enabled: true }
                Note { text: block.information }
            }
            ErrorLine { text: block.errorText }
        }
    }

    SettingsSectionHeader {
        Layout.fillWidth: true
        title: Loc.tr3("Deposits", "定金", "定金")
        iconName: "credit-card"
    }
    SettingsToggleTile {
        objectName: "depositMasterSwitch"
        Layout.fillWidth: true
        title: Loc.tr3("Collect a deposit for online bookings", "線上預約收取定金", "在线预约收取定金")
        description: Loc.tr3("Hold part of the price on the customer's card when they book online.",
                             "顧客線上預約時，先在其卡上預先授權部分金額。", "顾客在线预约时，先在其卡上预先授权部分金额。")
        value: section.draft.enabled
        onToggled: value => section.vm.switchDeposits(value)
    }
    ErrorLine { objectName: "depositSectionError"; text: section.errors["_section"] ? section.generalError : "" }

    ColumnLayout {
        objectName: "depositRuleOpen"
        visible: section.draft.open
        Layout.fillWidth: true
        spacing: Ui.h(Theme.spaceMd)

        ErrorLine {
            text: section.draft.enabled ? ""
                  : Loc.tr3("Deposits are off, but some saved deposit values below are not valid. Fix them (or clear them), then save.",
                            "定金已關閉，但下方部分已儲存的定金數值無效。請修正（或清除）後再儲存。",
                            "定金已关闭，但下方部分已保存的定金数值无效。请修正（或清除）后再保存。")
        }

        SettingsBlock {
            Layout.fillWidth: true
            title: Loc.tr3("Deposit amount", "定金金額", "定金金额")
            description: Loc.tr3("A percent of each service's price, or one fixed amount per booking.",
                                 "每項服務價格的百分比，或每筆預約一個固定金額。", "每项服务价格的百分比，或每笔预约一个固定金额。")
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Ui.h(Theme.spaceSm)
                SettingsChipGroup {
                    objectName: "depositModeChips"
                    Layout.fillWidth: true
                    values: ["percent", "fixed"]
                    selected: section.draft.mode
                    labelOf: v => v === "percent" ? Loc.tr3("Percent", "百分比", "百分比") : Loc.tr3("Fixed amount", "固定金額", "固定金额")
                    onChosen: value => section.vm.editDeposit("mode", value)
                }
                ErrorLine {
                    objectName: "depositModeError"
                    text: section.errors["bookingDepositMode"] ? Loc.tr3("Choose Percent or Fixed amount.", "請選擇百分比或固定金額。", "请选择百分比或固定金额。") : ""
                }
                DepositMoneyField {
                    objectName: "depositValueField"
                    Layout.preferredWidth: implicitWidth
                    visible: section.draft.mode.length > 0
                    readonly property bool percent: section.draft.mode === "percent"
                    editable: section.vm.depositEditable
                    decimal: !percent
                    prefixText: percent ? "" : KitRules.moneyFieldPrefix()
                    suffixText: percent ? "%" : ""
                    hintText: percent ? "1–100" : "0.00"
                    errorText: !section.errors["bookingDepositValue"] ? ""
                               : percent ? Loc.tr3("Enter a percent from 1 to 100.", "請輸入 1 到 100 的百分比。", "请输入 1 到 100 的百分比。")
                                         : Loc.tr3("Enter an amount above $0.", "請輸入大於 $0 的金額。", "请输入大于 $0 的金额。")
                    text: section.draft.valueText
                    onEdited: text => section.draft.valueText = text
                    onLockedTap: section.vm.unlockDeposit()
                }
                KitButton {
                    id: explainerToggle
                    property bool open: false
                    objectName: "depositExplainerToggle"
                    text: Loc.tr3("How the deposit is worked out", "定金如何計算", "定金如何计算")
                    onClicked: open = !open
                }
                Note {
                    objectName: "depositRuleExplainer"
                    visible: explainerToggle.open
                    text: section.joinedLines([Loc.tr3("• Only services that take a deposit are counted.", "• 只計入需收定金的服務。", "• 只计入需收定金的服务。"),
                           Loc.tr3("• A service with its own amount uses that amount.", "• 有自訂金額的服務使用該金額。", "• 有自定义金额的服务使用该金额。"),
                           Loc.tr3("• Services on the store amount: a percent is taken from each service's price; a fixed amount is added once for the whole booking.",
                                   "• 使用店家金額的服務：百分比按每項服務價格計算；固定金額整筆預約只加一次。",
                                   "• 使用店家金额的服务：百分比按每项服务价格计算；固定金额整笔预约只加一次。"),
                           Loc.tr3("• The total is never more than the booking total, and it is rounded once, not per service.",
                                   "• 總額不會超過預約總額，並且只在最後四捨五入一次。", "• 总额不会超过预约总额，并且只在最后四舍五入一次。"),
                           Loc.tr3("• If it comes to $0 or less, no deposit is charged.", "• 若計算結果為 $0 或更少，則不收定金。", "• 若计算结果为 $0 或更少，则不收定金。"),
                           Loc.tr3("Example: store amount fixed $10. Service A has its own $30 and B uses the store amount → $40. B and C both use the store amount → $10.",
                                   "範例：店家固定金額 $10。服務 A 自訂 $30、B 使用店家金額 → $40。B 與 C 都使用店家金額 → $10。",
                                   "示例：店家固定金额 $10。服务 A 自定义 $30、B 使用店家金额 → $40。B 与 C 都使用店家金额 → $10。")])
                }
            }
        }

        SettingsBlock {
            Layout.fillWidth: true
            title: Loc.tr3("New customers only", "僅限新顧客", "仅限新顾客")
            description: Loc.tr3("Returning customers book without a deposit.", "回頭客預約不需付定金。", "回头客预约不需付定金。")
            trailing: KitSwitch {
                objectName: "depositNewCustomersSwitch"
                checked: section.draft.newCustomersOnly
                onToggled: value => section.vm.editDeposit("newCustomersOnly", value)
            }
        }

        SettingsBlock {
            Layout.fillWidth: true
            title: Loc.tr3("Minimum booking total", "最低預約金額", "最低预约金额")
            description: Loc.tr3("Only bookings at or above this total pay a deposit.", "只有達到此金額的預約才需付定金。", "只有达到此金额的预约才需付定金。")
            trailing: KitSwitch {
                objectName: "depositMinTotalSwitch"
                checked: section.draft.minTotalOn
                onToggled: value => section.vm.editDeposit("minTotalOn", value)
            }
            DepositMoneyField {
                objectName: "depositMinTotalField"
                Layout.preferredWidth: implicitWidth
                visible: section.draft.minTotalOn
                editable: section.vm.depositEditable
                decimal: true
                prefixText: KitRules.moneyFieldPrefix()
                hintText: "0.00"
                errorText: section.errors["bookingDepositMinTotalCents"] ? Loc.tr3("Enter an amount above $0.", "請輸入大於 $0 的金額。", "请输入大于 $0 的金额。") : ""
                text: section.draft.minTotalText
                onEdited: text => section.draft.minTotalText = text
                onLockedTap: section.vm.unlockDeposit()
            }
        }

        SettingsBlock {
            Layout.fillWidth: true
            title: Loc.tr3("Peak times only", "僅限尖峰時段", "仅限尖峰时段")
            description: Loc.tr3("Only bookings that start in these times pay a deposit.", "只有在這些時段開始的預約才需付定金。", "只有在这些时段开始的预约才需付定金。")
            trailing: KitSwitch {
                objectName: "depositPeakSwitch"
                checked: section.draft.peakOn
                onToggled: value => section.vm.editDeposit("peakOn", value)
            }
            DepositPeakWindowEditor {
                Layout.fillWidth: true
                visible: section.draft.peakOn
                vm: section.vm
                errorText: {
                    const code = section.errors["bookingDepositPeakWindows"]
                    if (!code)
                        return ""
                    return code === "deposit_peak_empty" ? Loc.tr3("Add at least one time, or turn this rule off.", "請至少新增一個時段，或關閉此規則。", "请至少新增一个时段，或关闭此规则。")
                                                         : Loc.tr3("Check the peak times.", "請檢查尖峰時段。", "请检查尖峰时段。")
                }
            }
            ErrorLine {
                objectName: "depositPeakUnreadable"
                text: !section.draft.peakOn && section.draft.peakUnreadable
                      ? Loc.tr3("The saved peak times could not be read, so they are left as they are. Turn this on and set new times to replace them.",
                                "無法讀取已儲存的尖峰時段，因此維持原樣。開啟此項並設定新時段即可取代。",
                                "无法读取已保存的尖峰时段，因此维持原样。开启此项并设置新时段即可取代。") : ""
            }
        }

        ScopeBlock {
            objectName: "depositServicesScope"
            chipsName: "depositServicesScopeChips"
            title: Loc.tr3("Services", "服務", "服务")
            description: Loc.tr3("Which services take a deposit.", "哪些服務需收定金。", "哪些服务需收定金。")
            scope: section.draft.servicesScope
            count: section.vm.servicesMarked
            countText: count === 0 ? Loc.tr3("No services marked yet", "尚未標記任何服務", "尚未标记任何服务")
                       : count === 1 ? Loc.tr3("1 service marked", "已標記 1 項服務", "已标记 1 项服务")
                       : Loc.tr3("%1 services marked", "已標記 %1 項服務", "已标记 %1 项服务").arg(count)
            actionLabel: Loc.tr3("Choose in Services", "到服務中選擇", "到服务中选择")
            errorText: section.scopeError(section.errors["bookingDepositServicesScope"],
                                          Loc.tr3("No services are marked. Mark some in Services, or choose All.", "尚未標記任何服務。請到服務中標記，或選擇全部。", "尚未标记任何服务。请到服务中标记，或选择全部。"))
            information: section.draft.servicesScope === "all" && Loc.language >= 0 ? section.vm.unpricedWarning : ""
            labels: Loc.language >= 0 ? section.vm.serviceLabels : []
            note: Loc.tr3("Change this in each service's edit page, with its \"Requires a deposit\" switch.",
                          "請在各服務的編輯頁面，以「需要定金」開關變更。", "请在各服务的编辑页面，以“需要定金”开关变更。")
            onScopeChosen: value => section.vm.editDeposit("servicesScope", value)
            onAction: section.vm.chooseServices()
        }

        ScopeBlock {
            objectName: "depositStaffScope"
            chipsName: "depositStaffScopeChips"
            title: Loc.tr3("Staff", "員工", "员工")
            description: Loc.tr3("Bookings with which staff take a deposit.", "與哪些員工的預約需收定金。", "与哪些员工的预约需收定金。")
            scope: section.draft.staffScope
            count: section.vm.staffMarked
            countText: count === 0 ? Loc.tr3("No staff marked yet", "尚未標記任何員工", "尚未标记任何员工")
                       : count === 1 ? Loc.tr3("1 staff member marked", "已標記 1 位員工", "已标记 1 位员工")
                       : Loc.tr3("%1 staff members marked", "已標記 %1 位員工", "已标记 %1 位员工").arg(count)
            actionLabel: Loc.tr3("Choose staff", "選擇員工", "选择员工")
            errorText: section.scopeError(section.errors["bookingDepositStaffScope"],
                                          Loc.tr3("No staff are marked. Choose staff, or choose All.", "尚未標記任何員工。請選擇員工，或選擇全部。", "尚未标记任何员工。请选择员工，或选择全部。"))
            labels: section.vm.staffNames
            onScopeChosen: value => section.vm.editDeposit("staffScope", value)
            onAction: section.vm.chooseStaff()
        }

        SummaryCard { summary: Loc.language >= 0 ? section.vm.summary : "" }
    }

    SummaryCard {
        objectName: "depositClosedSummary"
        visible: !section.draft.open && section.draft.mode.length > 0
        note: Loc.tr3("Off. Your deposit rules are kept for when you turn it back on.", "已關閉。您的定金規則會保留，待重新開啟時使用。", "已关闭。您的定金规则会保留，待重新开启时使用。")
        summary: Loc.language >= 0 ? section.vm.summary : ""
    }
}
