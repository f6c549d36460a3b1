pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// Step 1 of a new store: its name, phone, postal address and weekly business hours. Every edit
// goes into the wizard's draft at once; the fields start from the draft each time the step opens.
Flickable {
    id: step
    objectName: "storeInfoStep"
    required property OnboardingScreenViewModel vm
    readonly property var errors: vm.storeErrors
    readonly property real half: (width - Ui.w(24)) / 2

    // The field named `key` scrolled a tenth of the way down, after the errors are laid out.
    function scrollToKey(key) {
        FirstRunScroll.scrollToFirst(step, [WizardForm.find(column, key)])
    }

    contentWidth: width
    contentHeight: column.implicitHeight + Ui.h(24)
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    Column {
        id: column
        width: step.width
        spacing: Ui.h(20)

        OnboardingStepHeader {
            width: parent.width
            title: "01 " + Loc.tr3("Store Information", "店家資訊", "店家信息")
            subtitle: Loc.tr3("This information will appear across online booking, checkout receipts, client notifications, and reports.",
                              "這些資訊會顯示在線上預約、結帳收據、顧客通知與報表中。", "这些信息会显示在线上预约、结账收据、顾客通知与报表中。")
        }
        Row {
            spacing: Ui.w(24)
            WizardField {
                width: step.half
                label: Loc.tr3("Store Name", "店名", "店名")
                fieldKey: "field-store-name"
                hint: Loc.tr3("e.g. Glow Beauty Salon", "例如：光采美容沙龍", "例如：光采美容沙龙")
                initialText: step.vm.storeName
                errorText: step.errors.name ?? ""
                edit: text => step.vm.editStore("name", text)
                onBlurred: step.vm.blurStore("name")
            }
            WizardField {
                width: step.half
                label: Loc.tr3("Phone", "電話", "电话")
                fieldKey: "field-store-phone"
                hint: "(212) 555-0100"
                keyboard: "number"
                initialText: step.vm.storePhone
                errorText: step.errors.phone ?? ""
                edit: text => step.vm.editStore("phone", text)
                onBlurred: step.vm.blurStore("phone")
            }
        }
        Row {
            spacing: Ui.w(24)
            WizardField {
                width: step.half
                label: Loc.tr3("Street Address", "街道地址", "街道地址")
                fieldKey: "field-store-street"
                hint: Loc.tr3("e.g. 123 Main Street", "例如：忠孝東路一段 123 號", "例如：忠孝东路一段 123 号")
                initialText: step.vm.storeStreet
                errorText: step.errors.street ?? ""
                edit: text => step.vm.editStore("street", text)
                onBlurred: step.vm.blurStore("street")
            }
            WizardField {
                width: step.half
                label: Loc.tr3("Suite / Apt (Optional)", "樓層／單位（選填）", "楼层／单位（选填）")
                fieldKey: "field-store-suite"
                hint: Loc.tr3("e.g. Suite 200", "例如：3 樓", "例如：3 楼")
                initialText: step.vm.storeSuite
                errorText: step.errors.suite ?? ""
                edit: text => step.vm.editStore("suite", text)
                onBlurred: step.vm.blurStore("suite")
            }
        }
        Row {
            spacing: Ui.w(24)
            WizardField {
                width: step.half
                label: Loc.tr3("City", "城市", "城市")
                fieldKey: "field-store-city"
                initialText: step.vm.storeCity
                errorText: step.errors.city ?? ""
                edit: text => step.vm.editStore("city", text)
                onBlurred: step.vm.blurStore("city")
            }
            Column {
                width: step.half
                spacing: Ui.h(8)
                KitText {
                    width: parent.width
                    text: Loc.tr3("State", "州／省", "州／省")
                    textStyle: "firstRunStep"
                    color: Theme.firstRunTitle
                }
                OnboardingSelectBox {
                    objectName: "field-store-state"
                    width: parent.width
                    selectedLabel: step.vm.storeStateLabel
                    options: step.vm.stateOptions
                    showChevron: true
                    horizontalInset: 16
                    errorText: step.errors.state ?? ""
                    onChosen: value => step.vm.chooseState(value)
                    onClosed: step.vm.stateMenuClosed()
                }
            }
        }
        Row {
            spacing: Ui.w(24)
            WizardField {
                width: step.half
                label: Loc.tr3("ZIP Code", "郵遞區號", "邮递区号")
                fieldKey: "field-store-zip"
                keyboard: "number"
                initialText: step.vm.storeZip
                errorText: step.errors.zip ?? ""
                edit: text => step.vm.editStore("zip", text)
                onBlurred: step.vm.blurStore("zip")
            }
        }
        Column {
            objectName: "field-store-hours"
            width: parent.width
            spacing: Ui.h(8)
            OnboardingHoursEditor {
                width: parent.width
                hours: step.vm.hours
                onEdited: next => step.vm.setHours(next)
            }
            OnboardingFieldError {
                width: parent.width
                visible: message.length > 0
                message: step.errors.hours ?? ""
            }
        }
    }
}
