pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// The loyalty programme: the points settings with their one "Save", and the membership tiers with
// the add and edit form below the last tier.
SettingsScaffold {
    id: screen
    objectName: "loyaltyScreen"
    required property LoyaltyScreenViewModel vm
    title: Loc.tr3("Loyalty Program", "會員計劃", "会员计划")
    subtitle: Loc.tr3("Membership tiers · Points · Rewards", "會員等級 · 點數 · 獎勵", "会员等级 · 点数 · 奖励")
    backShown: true
    floatingButton: KitButton {
        objectName: "loyaltyAddTier"
        visible: !screen.vm.formOpen
        filled: true
        text: "+  " + Loc.tr3("Add Tier", "新增等級", "新增等级")
        onClicked: screen.vm.openAdd()
    }

    SettingsCard {
        objectName: "loyaltyPoints"
        Layout.fillWidth: true
        visible: !screen.vm.pointsLoading
        ColumnLayout {
            width: parent.width
            spacing: Ui.h(Theme.spaceMd)
            RowLayout {
                Layout.fillWidth: true
                AppIcon { name: "star"; size: Ui.r(20); color: Theme.accent }
                Text {
                    Layout.fillWidth: true
                    text: Loc.tr3("Points", "點數", "点数")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("titleMedium", Ui.sx)
                }
                KitButton {
                    objectName: "pointsSaveButton"
                    filled: true
                    enabled: !screen.vm.pointsSaving
                    text: screen.vm.pointsSaving ? "…" : Loc.tr3("Save", "儲存", "保存")
                    onClicked: screen.vm.savePoints()
                }
            }
            FormSwitchRow {
                Layout.fillWidth: true
                switchName: "pointsEnabledSwitch"
                title: Loc.tr3("Enable points", "啟用點數", "启用点数")
                subtitle: Loc.tr3("Earn and redeem points at checkout", "結帳時累積與折抵點數", "结帐时累积与折抵点数")
                value: screen.vm.pointsEnabled
                onToggled: value => screen.vm.togglePoints(value)
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: Ui.w(Theme.spaceMd)
                FormFieldLabel {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: Loc.tr3("Points earned per $1", "每 $1 累積點數", "每 $1 累积点数")
                    gap: 0
                    GlassTextField {
                        id: loyaltyEarnField
                        objectName: "loyaltyEarn"
                        Layout.fillWidth: true
                        text: screen.vm.earnText
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        onEdited: text => { screen.vm.earnText = text; if (loyaltyEarnField.text !== screen.vm.earnText) loyaltyEarnField.text = screen.vm.earnText }
                    }
                }
                FormFieldLabel {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: Loc.tr3("Points per $1 redeemed", "每折抵 $1 所需點數", "每折抵 $1 所需点数")
                    gap: 0
                    GlassTextField {
                        id: loyaltyRedeemField
                        objectName: "loyaltyRedeem"
                        Layout.fillWidth: true
                        text: screen.vm.redeemText
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        onEdited: text => { screen.vm.redeemText = text; if (loyaltyRedeemField.text !== screen.vm.redeemText) loyaltyRedeemField.text = screen.vm.redeemText }
                    }
                }
            }
            FormFieldLabel {
                Layout.fillWidth: true
                label: Loc.tr3("Minimum redemption (points)", "最低折抵點數", "最低折抵点数")
                gap: 0
                GlassTextField {
                    id: loyaltyMinField
                        objectName: "loyaltyMin"
                    Layout.fillWidth: true
                    text: screen.vm.minText
                    inputMethodHints: Qt.ImhDigitsOnly
                    onEdited: text => { screen.vm.minText = text; if (loyaltyMinField.text !== screen.vm.minText) loyaltyMinField.text = screen.vm.minText }
                }
            }
        }
    }

    SettingsSectionHeader {
        Layout.fillWidth: true
        title: Loc.tr3("Membership Tiers", "會員等級", "会员等级")
        iconName: "star"
    }
    SettingsState {
        objectName: "loyaltyTiersState"
        Layout.fillWidth: true
        visible: screen.vm.tiersState === "loading" || screen.vm.tiersState === "error"
                 || (screen.vm.tiersState === "empty" && !screen.vm.formOpen)
        loading: screen.vm.tiersState === "loading"
        error: screen.vm.tiersState === "error" ? screen.vm.tiersErrorText : undefined
        iconName: "star"
        title: Loc.tr3("No tiers yet — tap Add Tier to create one", "尚無等級 — 點「新增等級」建立", "尚无等级 — 点「新增等级」建立")
    }
    Repeater {
        model: screen.vm.tiers
        delegate: SettingsCard {
            id: tierRow
            required property var modelData
            objectName: "loyaltyTier_" + modelData.name
            Layout.fillWidth: true
            RowLayout {
                width: parent.width
                spacing: Ui.w(Theme.spaceMd)
                Rectangle {
                    Layout.preferredWidth: Ui.r(14)
                    Layout.preferredHeight: Ui.r(14)
                    radius: width / 2
                    color: tierRow.modelData.color
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: Ui.h(2)
                    Text {
                        Layout.fillWidth: true
                        text: tierRow.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                        font: Theme.font("titleMedium", Ui.sx)
                    }
                    Text {
                        Layout.fillWidth: true
                        text: tierRow.modelData.detail
                        textFormat: Text.PlainText
                        color: tierRow.modelData.editing ? Theme.accent : Theme.mutedText
                        font: Theme.font("bodyMedium", Ui.sx)
                    }
                }
                MenuIconBtn {
                    objectName: "loyaltyTierEdit_" + tierRow.modelData.name
                    iconName: "edit"
                    tooltip: Loc.tr3("Edit", "編輯", "编辑")
                    onTapped: screen.vm.openEdit(tierRow.modelData.id)
                }
                MenuIconBtn {
                    objectName: "loyaltyTierDelete_" + tierRow.modelData.name
                    iconName: "trash"
                    tone: Theme.error
                    tooltip: Loc.tr3("Delete", "刪除", "删除")
                    onTapped: screen.vm.deleteTier(tierRow.modelData.id)
                }
            }
        }
    }
    Repeater {
        model: screen.vm.formOpen ? [screen.vm.formSerial] : []
        delegate: SettingsCard {
            id: form
            required property var modelData
            objectName: "loyaltyTierForm"
            Layout.fillWidth: true
            ColumnLayout {
                width: parent.width
                spacing: Ui.h(Theme.spaceMd)
                Text {
                    text: screen.vm.formEditing ? Loc.tr3("Edit Tier", "編輯等級", "编辑等级") : Loc.tr3("Add Tier", "新增等級", "新增等级")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("titleMedium", Ui.sx)
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Ui.w(Theme.spaceMd)
                    FormFieldLabel {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: Loc.tr3("Tier Name", "等級名稱", "等级名称")
                        gap: 0
                        GlassTextField {
                            objectName: "tierName"
                            Layout.fillWidth: true
                            text: screen.vm.formName
                            hintText: Loc.tr3("e.g. Silver, Gold, VIP", "例如：銀卡、金卡、VIP", "例如：银卡、金卡、VIP")
                            errorText: screen.vm.nameInvalid ? " " : ""
                            onEdited: text => screen.vm.formName = text
                        }
                    }
                    FormFieldLabel {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: Loc.tr3("Min. Spend ($)", "最低消費（$）", "最低消费（$）")
                        gap: 0
                        GlassTextField {
                            id: tierMinSpendField
                        objectName: "tierMinSpend"
                            Layout.fillWidth: true
                            text: screen.vm.formMinSpend
                            hintText: Loc.tr3("e.g. 500", "例如：500", "例如：500")
                            inputMethodHints: Qt.ImhDigitsOnly
                            errorText: screen.vm.minSpendInvalid ? " " : ""
                            onEdited: text => { screen.vm.formMinSpend = text; if (tierMinSpendField.text !== screen.vm.formMinSpend) tierMinSpendField.text = screen.vm.formMinSpend }
                        }
                    }
                    FormFieldLabel {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: Loc.tr3("Discount (%)", "折扣（%）", "折扣（%）")
                        gap: 0
                        GlassTextField {
                            id: tierDiscountField
                        objectName: "tierDiscount"
                            Layout.fillWidth: true
                            text: screen.vm.formDiscount
                            hintText: Loc.tr3("e.g. 10", "例如：10", "例如：10")
                            inputMethodHints: Qt.ImhDigitsOnly
                            errorText: screen.vm.discountInvalid ? " " : ""
                            onEdited: text => { screen.vm.formDiscount = text; if (tierDiscountField.text !== screen.vm.formDiscount) tierDiscountField.text = screen.vm.formDiscount }
                        }
                    }
                }
                Text {
                    text: Loc.tr3("Color", "顏色", "颜色")
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("caption", Ui.sx)
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: Ui.w(10)
                    Repeater {
                        model: screen.vm.palette
                        delegate: Rectangle {
                            id: swatch
                            required property string modelData
                            objectName: "tierColor_" + modelData
                            readonly property bool chosen: screen.vm.formColor === modelData
                            width: Ui.r(32)
                            height: width
                            radius: width / 2
                            color: modelData
                            border.width: chosen ? 3 : 0
                            border.color: Theme.text
                            Behavior on border.width { NumberAnimation { duration: 140 } }
                            AppIcon {
                                anchors.centerIn: parent
                                visible: swatch.chosen
                                name: "check"
                                size: Ui.r(16)
                                color: Theme.onPrimary
                            }
                            TapHandler { onTapped: screen.vm.formColor = swatch.modelData }
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Item { Layout.fillWidth: true }
                    KitButton {
                        objectName: "tierFormCancel"
                        text: Loc.tr3("Cancel", "取消", "取消")
                        onClicked: screen.vm.closeForm()
                    }
                    KitButton {
                        objectName: "tierFormSaveButton"
                        filled: true
                        enabled: !screen.vm.formSaving
                        text: screen.vm.formSaving ? "…" : Loc.tr3("Save", "儲存", "保存")
                        onClicked: screen.vm.saveTier()
                    }
                }
            }
        }
    }
}
