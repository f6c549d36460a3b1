pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The staff form over the staff list: profile, commission and hourly rate, service capability, the
// deposit mark and the PIN. Save checks the fields and runs the list's save; the form closes with
// its values once that went through. Back leaves without saving (not while saving).
KitDialog {
    id: dialog
    objectName: "staffFormScreen"
    required property StaffFormScreenViewModel vm
    dismissible: false
    title: ""
    panelWidth: Math.min(Ui.w(760), 760 * Ui.sr)
    Connections {
        target: dialog.vm
        function onFinished(values) { dialog.answer(values) }
    }

    RowLayout {
        width: dialog.availableWidth
        spacing: Ui.w(Theme.spaceMd)
        MenuIconBtn {
            objectName: "staffFormBack"
            enabled: !dialog.vm.saving
            iconName: "arrow-back"
            tooltip: Loc.tr3("Back", "返回", "返回")
            onTapped: dialog.answer(undefined)
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Text {
                objectName: "staffFormTitle"
                text: dialog.vm.title
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.font("heading", Ui.sx)
            }
            Text {
                visible: dialog.vm.subtitle !== ""
                text: dialog.vm.subtitle
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
        SettingsSaveIconButton {
            objectName: "staffFormSave"
            tooltip: Loc.tr3("Save", "儲存", "保存")
            saving: dialog.vm.saving
            onActivated: dialog.vm.submit()
        }
    }

    Flickable {
        id: flick
        width: dialog.availableWidth
        height: Math.min(form.implicitHeight, (dialog.parent ? dialog.parent.height : 800) * 0.78)
        contentHeight: form.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ColumnLayout {
            id: form
            width: flick.width
            spacing: 0

            FormCard {
                title: Loc.tr3("Profile", "基本資料", "基本资料")
                iconName: "people"
                FormFieldLabel {
                    Layout.fillWidth: true
                    label: Loc.tr3("Name *", "姓名 *", "姓名 *")
                    gap: 0
                    GlassTextField {
                        objectName: "staffFormName"
                        Layout.fillWidth: true
                        hintText: Loc.tr3("Staff name", "員工姓名", "员工姓名")
                        errorText: dialog.vm.nameMissing ? Loc.tr3("Please enter a name", "請輸入姓名", "请输入姓名") : ""
                        text: dialog.vm.name
                        onEdited: (value) => dialog.vm.name = value
                    }
                }
                FormFieldLabel {
                    Layout.fillWidth: true
                    label: Loc.tr3("Role", "角色", "角色")
                    gap: 0
                    GlassDropdownMenu {
                        objectName: "staffFormRole"
                        Layout.fillWidth: true
                        visible: dialog.vm.rolesState === "ready"
                        entries: dialog.vm.roleEntries
                        initialValue: dialog.vm.roleId
                        hintText: Loc.tr3("Choose a role", "選擇角色", "选择角色")
                        onChosen: (value) => dialog.vm.chooseRole(value)
                    }
                    Rectangle {
                        visible: dialog.vm.rolesState === "loading"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 3
                        color: Theme.withAlpha(Theme.accent, 0.4)
                    }
                    Text {
                        objectName: "staffFormRoleError"
                        visible: dialog.vm.rolesState === "error"
                        Layout.fillWidth: true
                        text: dialog.vm.rolesError
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.error
                        font: Theme.font("bodyMedium", Ui.sx)
                    }
                }
                FormFieldLabel {
                    Layout.fillWidth: true
                    label: Loc.tr3("Phone", "電話", "电话")
                    gap: 0
                    GlassTextField {
                        objectName: "staffFormPhone"
                        Layout.fillWidth: true
                        hintText: Loc.tr3("Optional", "選填", "选填")
                        inputMethodHints: Qt.ImhDialableCharactersOnly
                        text: dialog.vm.phone
                        onEdited: (value) => dialog.vm.phone = value
                    }
                }
                RowLayout {
                    objectName: "staffFormCommissionRow"
                    visible: dialog.vm.commissionShown
                    Layout.fillWidth: true
                    spacing: Ui.w(Theme.spaceMd)
                    FormFieldLabel {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: Loc.tr3("Commission type", "佣金類型", "佣金类型")
                        gap: 0
                        RowLayout {
                            spacing: Ui.w(6)
                            SelectableChip {
                                objectName: "staffFormTypePercent"
                                label: "%  " + Loc.tr3("Percent", "百分比", "百分比")
                                selected: dialog.vm.commissionType === "percent"
                                onTapped: dialog.vm.commissionType = "percent"
                            }
                            SelectableChip {
                                objectName: "staffFormTypeFlat"
                                label: "$  " + Loc.tr3("Flat", "固定金額", "固定金额")
                                selected: dialog.vm.commissionType === "flat"
                                onTapped: dialog.vm.commissionType = "flat"
                            }
                        }
                    }
                    FormFieldLabel {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: dialog.vm.commissionType === "flat" ? Loc.tr3("Flat commission *", "固定佣金金額 *", "固定佣金金额 *")
                                                                  : Loc.tr3("Commission *", "佣金比例 *", "佣金比例 *")
                        gap: 0
                        GlassTextField {
                            objectName: "staffFormCommission"
                            Layout.fillWidth: true
                            prefixText: dialog.vm.commissionType === "flat" ? "$ " : ""
                            suffixText: dialog.vm.commissionType === "flat" ? "" : "%"
                            hintText: dialog.vm.commissionType === "flat" ? "0" : "40"
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            validator: RegularExpressionValidator { regularExpression: /[0-9.]*/ }
                            errorText: dialog.vm.commissionError
                            text: dialog.vm.commissionType === "flat" ? dialog.vm.flat : dialog.vm.percent
                            onEdited: (value) => { if (dialog.vm.commissionType === "flat") dialog.vm.flat = value; else dialog.vm.percent = value }
                        }
                    }
                }
                FormFieldLabel {
                    Layout.fillWidth: true
                    label: Loc.tr3("Hourly rate", "時薪", "时薪")
                    gap: 0
                    GlassTextField {
                        objectName: "staffFormHourly"
                        Layout.fillWidth: true
                        prefixText: "$ "
                        hintText: "0"
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        validator: RegularExpressionValidator { regularExpression: /[0-9.]*/ }
                        text: dialog.vm.hourly
                        onEdited: (value) => dialog.vm.hourly = value
                    }
                }
            }

            FormCard {
                title: Loc.tr3("Service Capability", "服務能力", "服务能力")
                iconName: "spa"
                trailing: RowLayout {
                    spacing: Ui.w(8)
                    Text {
                        text: Loc.tr3("Provides services", "提供服務", "提供服务")
                        textFormat: Text.PlainText
                        color: Theme.text
                        font: Theme.font("bodyMedium", Ui.sx)
                    }
                    KitSwitch {
                        objectName: "staff_provides_services_switch"
                        checked: dialog.vm.providesServices
                        onToggled: (value) => dialog.vm.providesServices = value
                    }
                }
                Flow {
                    objectName: "staffFormCategories"
                    Layout.fillWidth: true
                    visible: dialog.vm.providesServices && dialog.vm.categoriesState === "ready" && dialog.vm.categories.length > 0
                    spacing: Ui.w(6)
                    Repeater {
                        model: dialog.vm.categories
                        delegate: SelectableChip {
                            required property var modelData
                            objectName: "staffFormCategory_" + modelData.id
                            label: modelData.name
                            selected: modelData.selected
                            onTapped: dialog.vm.toggleCategory(modelData.id)
                        }
                    }
                }
                Text {
                    visible: dialog.vm.providesServices && dialog.vm.categoriesState === "ready" && dialog.vm.categories.length === 0
                    text: Loc.tr3("Services this staff can perform", "可提供的服務分類", "可提供的服务分类")
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
                Text {
                    objectName: "staffFormCapabilityNote"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: dialog.vm.providesServices
                          ? Loc.tr3("Leave empty to allow every category; pick some to limit this person to them",
                                    "不勾選＝可做所有類別；勾選後只能做所選的類別", "不勾选＝可做所有类别；勾选后只能做所选的类别")
                          : Loc.tr3("Turn off for front desk or cashier. They are left out of the calendar, staff pickers, auto-assign and online booking.",
                                    "櫃檯、收銀員請關閉。關閉後不會出現在日曆、員工選擇器、自動指派與線上預約。",
                                    "柜台、收银员请关闭。关闭后不会出现在日历、员工选择器、自动指派与线上预约。")
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
            }

            StaffDepositCard {
                objectName: "staffDepositCard"
                Layout.fillWidth: true
                visible: dialog.vm.depositCardShown
                marked: dialog.vm.depositRequired
                depositsOff: dialog.vm.depositsOff
                scopeNote: dialog.vm.depositScopeNote
                errorText: dialog.vm.depositErrorText
                onMarkChanged: (value) => dialog.vm.depositRequired = value
            }

            FormCard {
                title: Loc.tr3("Security & PIN", "安全與 PIN", "安全与 PIN")
                iconName: "lock"
                trailing: Rectangle {
                    visible: dialog.vm.editing
                    implicitWidth: pinSet.implicitWidth + Ui.w(16)
                    implicitHeight: Ui.h(24)
                    radius: height / 2
                    color: Theme.withAlpha(Theme.success, 0.14)
                    Text {
                        id: pinSet
                        anchors.centerIn: parent
                        text: "✓ " + Loc.tr3("PIN set", "已設定 PIN", "已设置 PIN")
                        textFormat: Text.PlainText
                        color: Theme.success
                        font: Theme.font("labelMedium", Ui.sx)
                    }
                }
                FormFieldLabel {
                    Layout.fillWidth: true
                    label: dialog.vm.editing ? Loc.tr3("New PIN (leave blank to keep)", "新 PIN（空白不修改）", "新 PIN（空白不修改）")
                                             : Loc.tr3("PIN (4 digits) *", "PIN（4 位數字）*", "PIN（4 位数字）*")
                    gap: 0
                    GlassTextField {
                        objectName: "staffFormPin"
                        Layout.fillWidth: true
                        hintText: "••••"
                        prefixText: "🔒 "
                        inputMethodHints: Qt.ImhDigitsOnly
                        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,4}/ }
                        input.echoMode: TextInput.Password
                        input.passwordCharacter: "•"
                        errorText: dialog.vm.pinError
                        text: dialog.vm.pin
                        onEdited: (value) => dialog.vm.pin = value
                    }
                }
                Text {
                    visible: dialog.vm.editing
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: Loc.tr3("Forgot their PIN? PINs can't be viewed — just enter a new PIN here to reset it.",
                                  "員工忘記 PIN？PIN 無法被查看，只要在此輸入新 PIN 即可重設。",
                                  "员工忘记 PIN？PIN 无法被查看，只要在此输入新 PIN 即可重设。")
                    textFormat: Text.PlainText
                    color: Theme.accent
                    font: Theme.font("bodyMedium", Ui.sx)
                }
                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: Loc.tr3("Your PIN is stored securely and never shown in plain text", "您的 PIN 碼會安全儲存，絕不以明碼顯示",
                                  "您的 PIN 码会安全保存，绝不以明码显示")
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
            }
        }
    }
}
