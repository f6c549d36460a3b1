pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The service form over the category's list: identity and pricing, commission, extra time and
// bookable hours, resources, add-ons and the online booking deposit. Save runs the list's save; the
// page stays until it went through and cannot be left while it runs.
FormPage {
    id: page
    objectName: "serviceFormPage"
    required property ServiceFormViewModel vm
    canLeave: !vm.saving
    unsaved: vm.unsaved
    onLeaveAsked: vm.leave()
    Connections {
        target: page.vm
        function onFinished() { page.answer(true) }
        function onLeft() { page.answer(undefined) }
    }

    SettingsScaffold {
        anchors.fill: parent
        title: page.vm.title
        subtitle: Loc.tr3("Service", "服務", "服务")
        backShown: true
        backEnabled: page.canLeave
        onBackTapped: page.leave()
        trailing: SettingsSaveIconButton {
            objectName: "serviceFormSave"
            tooltip: Loc.tr3("Save", "儲存", "保存")
            saving: page.vm.saving
            onActivated: page.vm.save()
        }

        FormCard {
            objectName: "serviceFormIdentity"
            title: Loc.tr3("Identity & Pricing", "基本資料與價格", "基本资料与价格")
            iconName: "tag"
            FormFieldLabel {
                Layout.fillWidth: true
                label: page.vm.nameLabel
                GlassTextField {
                    objectName: "serviceFormName"
                    Layout.fillWidth: true
                    hintText: Loc.tr3("e.g. Haircut, Color, Manicure", "例：剪髮、染髮、指甲彩繪", "例：剪发、染发、指甲彩绘")
                    text: page.vm.name
                    onEdited: text => page.vm.name = text
                }
            }
            FormFieldLabel {
                Layout.fillWidth: true
                visible: page.vm.showNameAlt
                label: page.vm.nameAltLabel
                GlassTextField {
                    objectName: "serviceFormNameAlt"
                    Layout.fillWidth: true
                    text: page.vm.nameAlt
                    onEdited: text => page.vm.nameAlt = text
                }
            }
            FormFieldLabel {
                Layout.fillWidth: true
                label: Loc.tr3("Category", "類別", "类别")
                GlassDropdownMenu {
                    objectName: "serviceFormCategory"
                    Layout.fillWidth: true
                    visible: page.vm.categoryState === "ready"
                    entries: page.vm.categoryEntries
                    initialValue: page.vm.categoryId
                    onChosen: value => page.vm.categoryId = value
                }
                Rectangle {
                    Layout.fillWidth: true
                    visible: page.vm.categoryState === "loading"
                    implicitHeight: Ui.h(3)
                    color: Theme.withAlpha(Theme.accent, 0.4)
                }
                Text {
                    objectName: "serviceFormCategoryError"
                    Layout.fillWidth: true
                    visible: page.vm.categoryState === "error"
                    text: page.vm.categoryError
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.error
                    font: Theme.font("caption", Ui.sx)
                }
            }
            FormFieldLabel {
                Layout.fillWidth: true
                label: Loc.tr3("Pricing Type", "定價類型", "定价类型")
                SettingsChipGroup {
                    objectName: "serviceFormPriceType"
                    values: ["fixed", "open"]
                    selected: page.vm.priceType
                    labelOf: value => value === "fixed" ? Loc.tr3("Fixed Price", "固定定價", "固定定价")
                                                        : Loc.tr3("Open Price", "開放定價", "开放定价")
                    onChosen: value => page.vm.priceType = value
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: Ui.w(Theme.spaceMd)
                PriceFieldLabel {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    priceType: page.vm.priceType
                    GlassTextField {
                        id: priceField
                        objectName: "serviceFormPrice"
                        Layout.fillWidth: true
                        enabled: page.vm.priceType !== "open"
                        prefixText: "$ "
                        hintText: "0.00"
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        text: page.vm.price
                        onEdited: text => { page.vm.price = text; if (priceField.text !== page.vm.price) priceField.text = page.vm.price }
                    }
                }
                FormFieldLabel {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: Loc.tr3("Duration (min) *", "時長（分鐘）*", "时长（分钟）*")
                    GlassTextField {
                        id: minutesField
                        objectName: "serviceFormMinutes"
                        Layout.fillWidth: true
                        suffixText: "min"
                        hintText: "45"
                        inputMethodHints: Qt.ImhDigitsOnly
                        text: page.vm.minutes
                        onEdited: text => { page.vm.minutes = text; if (minutesField.text !== page.vm.minutes) minutesField.text = page.vm.minutes }
                    }
                }
            }
            FormFieldLabel {
                Layout.fillWidth: true
                visible: page.vm.commissionVisible
                label: Loc.tr3("Commission type", "佣金類型", "佣金类型")
                SegmentedTabs {
                    objectName: "serviceFormCommissionType"
                    segments: [
                        { value: "percent", label: Loc.tr3("Percent", "百分比", "百分比"), icon: "percent" },
                        { value: "flat", label: Loc.tr3("Flat", "固定金額", "固定金额"), icon: "money" },
                        { value: "tens", label: Loc.tr3("Per $10", "每 $10", "每 $10"), icon: "stairs" }
                    ]
                    selected: page.vm.commissionType
                    onPicked: value => page.vm.commissionType = value
                }
            }
            FormFieldLabel {
                Layout.fillWidth: true
                visible: page.vm.commissionVisible && page.vm.commissionType === "percent"
                label: Loc.tr3("Commission *", "佣金比例 *", "佣金比例 *")
                GlassTextField {
                    objectName: "serviceFormPercent"
                    Layout.fillWidth: true
                    suffixText: "%"
                    hintText: "40"
                    text: page.vm.commissionPercent
                    onEdited: text => page.vm.commissionPercent = text
                }
            }
            FormFieldLabel {
                Layout.fillWidth: true
                visible: page.vm.commissionVisible && page.vm.commissionType === "flat"
                label: Loc.tr3("Flat commission *", "固定佣金金額 *", "固定佣金金额 *")
                GlassTextField {
                    objectName: "serviceFormFlat"
                    Layout.fillWidth: true
                    prefixText: "$ "
                    hintText: "0"
                    text: page.vm.commissionFlat
                    onEdited: text => page.vm.commissionFlat = text
                }
            }
            Text {
                objectName: "commissionTensHint"
                Layout.fillWidth: true
                visible: page.vm.commissionVisible && page.vm.commissionType === "tens"
                text: Loc.tr3("Pays $1 for every full $10 of the price (after discount): $45 pays $4, $50 pays $5.",
                              "價格（折扣後）每滿 $10 給 $1 佣金：$45 給 $4，$50 給 $5。",
                              "价格（折扣后）每满 $10 给 $1 佣金：$45 给 $4，$50 给 $5。")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.mutedText
                font: Theme.font("caption", Ui.sx)
            }
        }

        FormCard {
            objectName: "serviceFormSchedule"
            title: Loc.tr3("Time & Schedule", "時間與排程", "时间与排程")
            iconName: "clock"
            RowLayout {
                Layout.fillWidth: true
                spacing: Ui.w(Theme.spaceSm)
                AppIcon { name: "clock"; size: Ui.r(18); color: Theme.accent }
                Text {
                    Layout.fillWidth: true
                    text: Loc.tr3("Extra time", "額外時間", "额外时间")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("labelStrong", Ui.sx)
                }
                KitButton {
                    objectName: "serviceFormAddExtra"
                    border.width: 0
                    text: "+  " + Loc.tr3("Add extra time", "新增額外時間", "新增额外时间")
                    onClicked: page.vm.addExtra()
                }
            }
            Text {
                Layout.fillWidth: true
                visible: page.vm.extras.length === 0
                text: Loc.tr3("No extra time configured", "尚未設定額外時間", "尚未设置额外时间")
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("bodyMedium", Ui.sx)
            }
            Repeater {
                model: page.vm.extras
                delegate: RowLayout {
                    id: extraRow
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: Ui.w(Theme.spaceSm)
                    GlassDropdownMenu {
                        Layout.fillWidth: true
                        objectName: "serviceFormExtraKind_" + extraRow.index
                        entries: [
                            { value: "blocked", label: Loc.tr3("Blocked", "封鎖時段", "封锁时段"),
                              detail: Loc.tr3("Cleanup · staff busy · customer gone", "清潔・員工占用・客戶離場", "清洁・员工占用・客户离场") },
                            { value: "processing", label: Loc.tr3("Processing", "處理時段", "处理时段"),
                              detail: Loc.tr3("Color setting · perm · staff free", "染髮停留・燙髮加熱・員工可空檔", "染发停留・烫发加热・员工可空档") },
                            { value: "extraServicing", label: Loc.tr3("Extra servicing", "後續服務", "后续服务"),
                              detail: Loc.tr3("After-care · staff returns", "後段處理・員工返場", "后段处理・员工返场") }
                        ]
                        initialValue: extraRow.modelData.kind
                        onChosen: value => page.vm.setExtraKind(extraRow.index, value)
                    }
                    GlassTextField {
                        Layout.preferredWidth: Ui.w(120)
                        suffixText: Loc.tr3("min", "分鐘", "分钟")
                        inputMethodHints: Qt.ImhDigitsOnly
                        text: extraRow.modelData.minutes
                        onEdited: text => page.vm.setExtraMinutes(extraRow.index, text)
                    }
                    MenuIconBtn {
                        iconName: "close"
                        tooltip: Loc.tr3("Remove extra time", "移除額外時間", "移除额外时间")
                        tone: Theme.withAlpha(Theme.text, 0.7)
                        onTapped: page.vm.removeExtra(extraRow.index)
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: page.vm.availabilityShown
                spacing: Ui.h(Theme.spaceSm)
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Ui.w(Theme.spaceSm)
                    AppIcon { name: "calendar"; size: Ui.r(18); color: Theme.accent }
                    Text {
                        Layout.fillWidth: true
                        text: Loc.tr3("Available Hours", "可預約時段", "可预约时段")
                        textFormat: Text.PlainText
                        color: Theme.text
                        font: Theme.font("labelStrong", Ui.sx)
                    }
                }
                Text {
                    text: Loc.tr3("Leave empty to allow all store hours", "留空表示全店時段皆可", "留空表示全店时段皆可")
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("caption", Ui.sx)
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: Ui.w(Theme.spaceXs)
                    FormPresetChip {
                        objectName: "serviceFormPresetAll"
                        label: Loc.tr3("All week", "全週", "全周")
                        active: page.vm.preset === "all"
                        onTapped: { AppHaptics.selectionClick(); page.vm.applyPreset("all") }
                    }
                    FormPresetChip {
                        objectName: "serviceFormPresetWeekdays"
                        label: Loc.tr3("Mon–Fri", "週一至週五", "周一至周五")
                        active: page.vm.preset === "weekdays"
                        onTapped: { AppHaptics.selectionClick(); page.vm.applyPreset("weekdays") }
                    }
                    FormPresetChip {
                        objectName: "serviceFormPresetWeekend"
                        label: Loc.tr3("Sat–Sun", "週末", "周末")
                        active: page.vm.preset === "weekend"
                        onTapped: { AppHaptics.selectionClick(); page.vm.applyPreset("weekend") }
                    }
                    FormPresetChip {
                        objectName: "serviceFormPresetClear"
                        label: Loc.tr3("Clear all", "全部清除", "全部清除")
                        onTapped: { AppHaptics.lightImpact(); page.vm.applyPreset("clear") }
                    }
                }
                Repeater {
                    model: page.vm.days
                    delegate: RowLayout {
                        id: dayRow
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: Ui.w(Theme.spaceSm)
                        Text {
                            Layout.preferredWidth: Ui.w(48)
                            text: dayRow.modelData.label
                            textFormat: Text.PlainText
                            color: dayRow.modelData.enabled ? Theme.text : Theme.withAlpha(Theme.text, 0.4)
                            font: Theme.font("labelStrong", Ui.sx)
                        }
                        KitSwitch {
                            objectName: "serviceFormDay_" + dayRow.modelData.weekday
                            checked: dayRow.modelData.enabled
                            onToggled: value => page.vm.setDayEnabled(dayRow.modelData.weekday, value)
                        }
                        TimePickerChip {
                            visible: dayRow.modelData.enabled
                            hour: Number(dayRow.modelData.start.split(":")[0])
                            minute: Number(dayRow.modelData.start.split(":")[1])
                            onPicked: (h, m) => page.vm.setDayStart(dayRow.modelData.weekday, h * 60 + m)
                        }
                        Text {
                            visible: dayRow.modelData.enabled
                            text: "–"
                            color: Theme.mutedText
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                        TimePickerChip {
                            visible: dayRow.modelData.enabled
                            hour: Number(dayRow.modelData.end.split(":")[0])
                            minute: Number(dayRow.modelData.end.split(":")[1])
                            onPicked: (h, m) => page.vm.setDayEnd(dayRow.modelData.weekday, h * 60 + m)
                        }
                        Item { Layout.fillWidth: true }
                    }
                }
            }
        }

        FormCard {
            objectName: "serviceFormResources"
            visible: page.vm.resources.length > 0
            title: Loc.tr3("Required Resources", "所需資源", "所需资源")
            iconName: "devices"
            Flow {
                Layout.fillWidth: true
                spacing: Ui.w(Theme.spaceXs)
                Repeater {
                    model: page.vm.resources
                    delegate: SelectableChip {
                        required property var modelData
                        objectName: "serviceFormResource_" + modelData.id
                        label: modelData.name
                        selected: modelData.selected
                        onTapped: page.vm.toggleResource(modelData.id)
                    }
                }
            }
        }

        FormCard {
            objectName: "serviceFormAddOns"
            title: Loc.tr3("Add-ons", "加購項目", "加购项目")
            iconName: "add-circle"
            trailing: KitButton {
                objectName: "serviceFormAddAddOn"
                border.width: 0
                enabled: page.vm.canAddAddOns
                text: "+  " + Loc.tr3("Add", "新增", "新增")
                onClicked: page.vm.pickAddOns()
            }
            Text {
                objectName: "serviceFormAddOnsNote"
                Layout.fillWidth: true
                visible: page.vm.addOnState === "needsUpdate" || page.vm.addOnState === "empty"
                text: page.vm.addOnState === "needsUpdate"
                      ? Loc.tr3("Add-ons need the main device to be updated first.", "請先更新主機，才能使用附加服務。", "请先更新主机，才能使用附加服务。")
                      : Loc.tr3("No add-ons", "尚無加購項目", "暂无加购项目")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: page.vm.addOnState === "needsUpdate" ? Theme.error : Theme.mutedText
                font: Theme.font("bodyMedium", Ui.sx)
            }
            RowLayout {
                Layout.fillWidth: true
                visible: page.vm.addOnState === "failed"
                Text {
                    Layout.fillWidth: true
                    text: Loc.tr3("Couldn't load this service's add-ons.", "無法載入這個服務的加購項目。", "无法载入这个服务的加购项目。")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.error
                    font: Theme.font("bodyMedium", Ui.sx)
                }
                KitButton {
                    objectName: "serviceFormAddOnsRetry"
                    border.width: 0
                    text: Loc.tr3("Retry", "重試", "重试")
                    onClicked: page.vm.retryAddOns()
                }
            }
            Repeater {
                model: page.vm.addOnState === "rows" ? page.vm.addOnRows : []
                delegate: RowLayout {
                    id: addOnRow
                    required property var modelData
                    required property int index
                    objectName: "serviceFormAddOn_" + modelData.id
                    Layout.fillWidth: true
                    spacing: Ui.w(Theme.spaceSm)
                    Text {
                        Layout.fillWidth: true
                        text: addOnRow.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        opacity: addOnRow.modelData.unavailable || addOnRow.modelData.unknown ? 0.5 : 1
                        color: Theme.text
                        font: Theme.font("bodyMedium", Ui.sx)
                    }
                    Text {
                        visible: addOnRow.modelData.unavailable
                        text: Loc.tr3("Not available", "無法使用", "无法使用")
                        textFormat: Text.PlainText
                        color: Theme.withAlpha(Theme.text, 0.5)
                        font: Theme.font("caption", Ui.sx)
                    }
                    Text {
                        visible: !addOnRow.modelData.unknown
                        text: addOnRow.modelData.price
                        textFormat: Text.PlainText
                        color: Theme.mutedText
                        font: Theme.font("bodyMedium", Ui.sx)
                    }
                    MenuIconBtn {
                        enabled: addOnRow.modelData.canUp
                        iconName: "chevron-up"
                        tooltip: Loc.tr3("Move up", "上移", "上移")
                        tone: Theme.withAlpha(Theme.text, addOnRow.modelData.canUp ? 0.7 : 0.25)
                        onTapped: page.vm.moveAddOn(addOnRow.index, -1)
                    }
                    MenuIconBtn {
                        enabled: addOnRow.modelData.canDown
                        iconName: "chevron-down"
                        tooltip: Loc.tr3("Move down", "下移", "下移")
                        tone: Theme.withAlpha(Theme.text, addOnRow.modelData.canDown ? 0.7 : 0.25)
                        onTapped: page.vm.moveAddOn(addOnRow.index, 1)
                    }
                    MenuIconBtn {
                        iconName: "close"
                        tooltip: Loc.tr3("Remove add-on", "移除加購項目", "移除加购项目")
                        tone: Theme.withAlpha(Theme.text, 0.7)
                        onTapped: page.vm.removeAddOn(addOnRow.index)
                    }
                }
            }
            FormSwitchRow {
                switchName: "addOnAutoPromptRow"
                visible: page.vm.addOnState === "rows"
                title: Loc.tr3("Ask when adding this service", "加入此服務時詢問", "添加此服务时询问")
                subtitle: Loc.tr3("Off: add-ons are added from a small button on the line. On: a window asks every time this service is added.",
                                  "關閉：從服務列的小按鈕加購。開啟：每次加入此服務都彈出視窗詢問。",
                                  "关闭：从服务行的小按钮加购。开启：每次添加此服务都弹出窗口询问。")
                value: page.vm.addOnAutoPrompt
                onToggled: value => page.vm.addOnAutoPrompt = value
            }
        }

        ServiceDepositCard {
            draft: page.vm.deposit
            priceType: page.vm.priceType
            depositsOn: page.vm.depositsOn
            servicesScope: page.vm.servicesScope
        }
    }
}
