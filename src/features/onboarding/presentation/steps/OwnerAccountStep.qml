pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// Step 2 of a new store: the owner's name, optional phone and e-mail, and a four-digit PIN typed
// twice on the keypad. The PIN reaches the draft only once both entries agree and the name is valid.
Flickable {
    id: step
    objectName: "ownerAccountStep"
    required property OnboardingScreenViewModel vm
    readonly property var errors: vm.ownerErrors
    readonly property real half: (width - Ui.w(24)) / 2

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
            title: "02 " + Loc.tr3("Owner Account", "負責人帳號", "负责人账号")
            subtitle: Loc.tr3("As the Owner account with the highest access level, this name will appear on client notifications and payroll logs.",
                              "負責人（Owner）帳號擁有最高權限，此姓名會顯示在顧客通知與薪資紀錄中。",
                              "负责人（Owner）账号拥有最高权限，此姓名会显示在顾客通知与薪资纪录中。")
        }
        Row {
            spacing: Ui.w(24)
            WizardField {
                width: step.half
                label: Loc.tr3("Name", "姓名", "姓名")
                fieldKey: "field-owner-name"
                initialText: step.vm.ownerName
                errorText: step.errors.name ?? ""
                edit: text => step.vm.editOwner("name", text)
                onBlurred: step.vm.blurOwner("name")
            }
            WizardField {
                width: step.half
                label: Loc.tr3("Phone", "電話", "电话")
                fieldKey: "field-owner-phone"
                hint: "(212) 555-0100"
                keyboard: "number"
                initialText: step.vm.ownerPhone
                errorText: step.errors.phone ?? ""
                edit: text => step.vm.editOwner("phone", text)
                onBlurred: step.vm.blurOwner("phone")
            }
        }
        WizardField {
            width: parent.width
            label: Loc.tr3("Email", "Email", "Email")
            fieldKey: "field-owner-email"
            hint: Loc.tr3("e.g. ", "例如：", "例如：") + "owner@example.com"
            keyboard: "email"
            initialText: step.vm.ownerEmail
            errorText: step.errors.email ?? ""
            edit: text => step.vm.editOwner("email", text)
            onBlurred: step.vm.blurOwner("email")
        }
        Item {
            width: parent.width
            height: pin.height
            OnboardingPinPanel {
                id: pin
                anchors.horizontalCenter: parent.horizontalCenter
                title: step.vm.pinTitle
                subtitle: Loc.tr3("Used to quickly log in to register tablets.", "用於快速登入收銀平板。", "用于快速登录收银平板。")
                length: 4
                cardWidth: 380
                filled: step.vm.pinFilled
                showError: step.vm.pinError.length > 0
                errorText: step.vm.pinError
                keypadVisible: !step.vm.pinSet
                onDigit: d => { AppHaptics.selectionClick(); step.vm.pinDigit(d) }
                onBackspace: step.vm.pinBackspace()
                onClear: step.vm.pinClear()
                doneIcon: Component {
                    AppIcon {
                        objectName: "ownerPinDone"
                        name: "check-circle"
                        size: Ui.h(40)
                        color: Theme.firstRunIndigo
                    }
                }
            }
        }
    }
}
