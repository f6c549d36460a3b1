pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The form of a package or gift certificate definition over its list: the type (locked once it
// exists; absent for a certificate), names and price with the figures of the type, what it applies
// to, its validity and redemption base, and the sale commission. Save runs the list's save; the page
// stays, with its values, until that went through.
FormPage {
    id: page
    objectName: "servicePackageFormPage"
    required property ServicePackageFormViewModel vm
    canLeave: !vm.saving
    unsaved: vm.unsaved
    onLeaveAsked: vm.leave()
    Connections {
        target: page.vm
        function onFinished() { page.answer(true) }
        function onLeft() { page.answer(undefined) }
    }

    component MoneyEntry: GlassTextField {
        id: entry
        property string value
        signal typed(string text)
        Layout.fillWidth: true
        prefixText: "$ "
        hintText: "0.00"
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        text: value
        onEdited: t => { entry.typed(t); if (entry.text !== entry.value) entry.text = entry.value }
    }
    component WholeEntry: GlassTextField {
        id: whole
        property string value
        signal typed(string text)
        Layout.fillWidth: true
        inputMethodHints: Qt.ImhDigitsOnly
        text: value
        onEdited: t => { whole.typed(t); if (whole.text !== whole.value) whole.text = whole.value }
    }

    SettingsScaffold {
        anchors.fill: parent
        title: page.vm.title
        subtitle: page.vm.subtitle
        backShown: true
        backEnabled: page.canLeave
        onBackTapped: page.leave()
        trailing: SettingsSaveIconButton {
            objectName: "packageFormSave"
            tooltip: Loc.tr3("Save", "儲存", "保存")
            onActivated: page.vm.save()
        }

        FormCard {
            visible: !page.vm.certificate
            title: Loc.tr3("Package type", "套餐類型", "套餐类型")
            iconName: "dashboard"
            SegmentedTabs {
                objectName: "packageFormType"
                Layout.fillWidth: true
                visible: !page.vm.editing
                selected: page.vm.type
                segments: [
                    { value: "sessions", label: Loc.tr3("Sessions", "計次", "计次"), icon: "repeat" },
                    { value: "value", label: Loc.tr3("Stored value", "儲值", "储值"), icon: "money" },
                    { value: "period", label: Loc.tr3("Period pass", "時效", "时效"), icon: "event-repeat" }
                ]
                onPicked: value => page.vm.type = value
            }
            Rectangle {
                objectName: "packageFormLockedType"
                Layout.fillWidth: true
                visible: page.vm.editing
                implicitHeight: Ui.h(40)
                radius: height / 2
                color: Theme.withAlpha(Theme.mutedText, 0.1)
                opacity: 0.8
                Row {
                    anchors.centerIn: parent
                    spacing: Ui.w(8)
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: page.vm.type === "value" ? "money" : (page.vm.type === "period" ? "event-repeat" : "repeat")
                        size: Ui.r(18)
                        color: Theme.mutedText
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.vm.typeLabel
                        textFormat: Text.PlainText
                        color: Theme.mutedText
                        font: Theme.font("labelStrong", Ui.sx)
                    }
                }
            }
            // Sized by its own width, not by the layout's: a text that wraps inside nested layouts
            // would have them place it again and again.
            Item {
                Layout.fillWidth: true
                implicitHeight: explanation.implicitHeight
                Text {
                    id: explanation
                    width: parent.width
                    text: page.vm.editing ? Loc.tr3("Type can't be changed after creation", "建立後無法變更類型", "建立后无法变更类型")
                                          : page.vm.typeExplanation
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.mutedText
                    font: Theme.font("caption", Ui.sx)
                }
            }
        }

        FormCard {
            title: Loc.tr3("Identity & Pricing", "基本資料與價格", "基本资料与价格")
            iconName: "tag"
            FormFieldLabel {
                Layout.fillWidth: true
                label: page.vm.nameLabel
                GlassTextField {
                    objectName: "packageFormName"
                    Layout.fillWidth: true
                    hintText: page.vm.certificate ? Loc.tr3("e.g. Facial Gift Certificate", "例如：臉部護理服務券", "例如：脸部护理服务券")
                                                  : Loc.tr3("e.g. 5-Session Facial Pass", "例如：臉部護理 5 次卡", "例如：脸部护理 5 次卡")
                    text: page.vm.name
                    onEdited: text => page.vm.name = text
                }
            }
            FormFieldLabel {
                Layout.fillWidth: true
                visible: page.vm.showNameAlt
                label: page.vm.nameAltLabel
                GlassTextField {
                    objectName: "packageFormNameAlt"
                    Layout.fillWidth: true
                    text: page.vm.nameAlt
                    onEdited: text => page.vm.nameAlt = text
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: Ui.w(Theme.spaceMd)
                FormFieldLabel {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    label: Loc.tr3("Price *", "價格 *", "价格 *")
                    MoneyEntry {
                        objectName: "packageFormPrice"
                        value: page.vm.price
                        onTyped: t => page.vm.price = t
                    }
                }
                FormFieldLabel {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    visible: !page.vm.certificate && page.vm.type === "value"
                    label: Loc.tr3("Face value", "面額", "面额") + " *"
                    MoneyEntry {
                        objectName: "packageFormFaceValue"
                        value: page.vm.faceValue
                        onTyped: t => page.vm.faceValue = t
                    }
                    Text {
                        objectName: "packageFormBonus"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: page.vm.bonusText.length > 0 ? page.vm.bonusText
                              : (page.vm.faceValueBelowPrice ? Loc.tr3("Face value must be at least the price", "面額不能低於售價", "面额不能低于售价") : "")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: page.vm.bonusText.length > 0 ? Theme.mutedText : Theme.error
                        font: Theme.font("caption", Ui.sx)
                    }
                }
                FormFieldLabel {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    visible: !page.vm.certificate && page.vm.type === "sessions"
                    label: Loc.tr3("Sessions", "次數", "次数") + " *"
                    WholeEntry {
                        objectName: "packageFormSessions"
                        hintText: "10"
                        value: page.vm.sessions
                        onTyped: t => page.vm.sessions = t
                    }
                }
            }
            FormSwitchRow {
                visible: page.vm.type === "value"
                switchName: "packageFormAllowProducts"
                title: Loc.tr3("Can pay for products", "可折抵商品", "可折抵商品")
                value: page.vm.allowProducts
                onToggled: value => page.vm.allowProducts = value
            }
        }

        FormCard {
            title: page.vm.certificate ? Loc.tr3("Service *", "指定服務 *", "指定服务 *") : Loc.tr3("Applies to", "適用範圍", "适用范围")
            iconName: "filter-off"
            SegmentedTabs {
                objectName: "packageFormScope"
                Layout.fillWidth: true
                visible: !page.vm.certificate
                selected: page.vm.scope
                segments: [
                    { value: "all", label: Loc.tr3("All services", "全部服務", "全部服务"), icon: "checkbox-on" },
                    { value: "service", label: Loc.tr3("Single service", "單一服務", "单一服务"), icon: "spa" },
                    { value: "categories", label: Loc.tr3("Categories", "分類", "分类"), icon: "dashboard" }
                ]
                onPicked: value => page.vm.scope = value
            }
            Text {
                Layout.preferredWidth: 1
                Layout.fillWidth: true
                visible: page.vm.scope === "all"
                text: Loc.tr3("Leave empty to apply to every service in the store", "留空表示適用於全店所有服務", "留空表示适用于全店所有服务")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.mutedText
                font: Theme.font("caption", Ui.sx)
            }
            GlassDropdownMenu {
                objectName: "packageFormService"
                Layout.fillWidth: true
                visible: page.vm.scope === "service" && page.vm.serviceState === "ready"
                entries: page.vm.serviceEntries
                initialValue: page.vm.serviceId
                onChosen: value => page.vm.serviceId = value
            }
            Rectangle {
                Layout.fillWidth: true
                visible: (page.vm.scope === "service" && page.vm.serviceState === "loading")
                         || (page.vm.scope === "categories" && page.vm.categoryState === "loading")
                implicitHeight: Ui.h(3)
                color: Theme.withAlpha(Theme.accent, 0.4)
            }
            Text {
                Layout.preferredWidth: 1
                Layout.fillWidth: true
                visible: text.length > 0
                text: page.vm.scope === "service" ? page.vm.serviceError : (page.vm.scope === "categories" ? page.vm.categoryError : "")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.error
                font: Theme.font("caption", Ui.sx)
            }
            Flow {
                Layout.fillWidth: true
                visible: page.vm.scope === "categories" && page.vm.categoryState === "ready"
                spacing: Ui.w(8)
                Repeater {
                    model: page.vm.categoryChips
                    delegate: SelectableChip {
                        required property var modelData
                        objectName: "packageFormCategory_" + modelData.label
                        label: modelData.label
                        selected: modelData.selected
                        onTapped: page.vm.toggleCategory(modelData.id)
                    }
                }
            }
        }

        FormCard {
            title: Loc.tr3("Redemption base", "核銷抽成基底", "核销抽成基底")
            iconName: "ticket"
            FormFieldLabel {
                Layout.fillWidth: true
                visible: !page.vm.certificate
                label: Loc.tr3("Valid days", "有效天數", "有效天数") + (page.vm.type === "period" ? " *" : "")
                WholeEntry {
                    objectName: "packageFormValidDays"
                    suffixText: "d"
                    hintText: page.vm.type === "period" ? Loc.tr3("Required, e.g. 30", "必填，例如 30", "必填，例如 30")
                                                        : Loc.tr3("Leave empty for no expiry", "留空表示永不過期", "留空表示永不过期")
                    value: page.vm.validDays
                    onTyped: t => page.vm.validDays = t
                }
            }
            FormFieldLabel {
                Layout.fillWidth: true
                visible: page.vm.type !== "value"
                label: Loc.tr3("Redemption base", "核銷抽成基底", "核销抽成基底") + (page.vm.type === "period" ? " *" : "")
                MoneyEntry {
                    objectName: "packageFormRedemptionBase"
                    hintText: page.vm.redemptionHint
                    value: page.vm.redemptionBase
                    onTyped: t => page.vm.redemptionBase = t
                }
            }
            // The two limits side by side, each half the card: a row layout of two labelled fields
            // that comes and goes with the type would place them again and again.
            Item {
                Layout.fillWidth: true
                visible: page.vm.type === "period"
                implicitHeight: Math.max(dailyField.implicitHeight, weeklyField.implicitHeight)
                FormFieldLabel {
                    id: dailyField
                    width: (parent.width - Ui.w(Theme.spaceMd)) / 2
                    label: Loc.tr3("Daily limit", "每日上限", "每日上限")
                    WholeEntry {
                        objectName: "packageFormDailyLimit"
                        hintText: Loc.tr3("No limit", "無上限", "无上限")
                        value: page.vm.dailyLimit
                        onTyped: t => page.vm.dailyLimit = t
                    }
                }
                FormFieldLabel {
                    id: weeklyField
                    x: dailyField.width + Ui.w(Theme.spaceMd)
                    width: dailyField.width
                    label: Loc.tr3("Weekly limit", "每週上限", "每周上限")
                    WholeEntry {
                        objectName: "packageFormWeeklyLimit"
                        hintText: Loc.tr3("No limit", "無上限", "无上限")
                        value: page.vm.weeklyLimit
                        onTyped: t => page.vm.weeklyLimit = t
                    }
                }
            }
        }

        FormCard {
            title: Loc.tr3("Sale commission", "銷售抽成", "销售抽成")
            iconName: "percent"
            FormFieldLabel {
                Layout.fillWidth: true
                label: Loc.tr3("Commission type", "佣金類型", "佣金类型")
                SegmentedTabs {
                    objectName: "packageFormCommissionType"
                    compact: true
                    selected: page.vm.commissionType
                    segments: [
                        { value: "percent", label: Loc.tr3("Percent", "百分比", "百分比"), icon: "percent" },
                        { value: "flat", label: Loc.tr3("Flat", "固定金額", "固定金额"), icon: "money" }
                    ]
                    onPicked: value => page.vm.commissionType = value
                }
            }
            FormFieldLabel {
                Layout.fillWidth: true
                visible: page.vm.commissionType === "percent"
                label: Loc.tr3("Commission *", "佣金比例 *", "佣金比例 *")
                GlassTextField {
                    id: percentField
                    objectName: "packageFormCommissionPercent"
                    Layout.fillWidth: true
                    suffixText: "%"
                    hintText: "0"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: page.vm.commissionPercent
                    onEdited: t => { page.vm.commissionPercent = t; if (percentField.text !== page.vm.commissionPercent) percentField.text = page.vm.commissionPercent }
                }
            }
            FormFieldLabel {
                Layout.fillWidth: true
                visible: page.vm.commissionType === "flat"
                label: Loc.tr3("Flat commission *", "固定佣金金額 *", "固定佣金金额 *")
                GlassTextField {
                    id: flatField
                    objectName: "packageFormCommissionFlat"
                    Layout.fillWidth: true
                    prefixText: "$ "
                    hintText: "0"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: page.vm.commissionFlat
                    onEdited: t => { page.vm.commissionFlat = t; if (flatField.text !== page.vm.commissionFlat) flatField.text = page.vm.commissionFlat }
                }
            }
        }
    }
}
