pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// One row of the cart: the name, what pays it, the staff, the quantity stepper and the price.
Rectangle {
    id: row
    required property int index
    required property string label
    required property string paidBy
    required property string staffName
    required property string kind
    required property int count
    required property string priceText
    required property bool redeemed
    // The package chip: its words (empty: none offered) and whether a package pays the row.
    required property string packageLabel
    required property bool packageSelected
    required property bool written
    required property string issueText
    required property bool locked
    required property bool addOn
    // The line whose add-ons this row offers; -1 for none.
    required property var addOnOwner
    required property var rowKey
    // Whom a line added to an open ticket is for: the entries, the row's entry (-1: none of them)
    // and whether it may still change (no line of the row is on a ticket yet).
    required property var ownerLabels
    required property int ownerIndex
    required property bool ownerEditable
    required property CartPanelViewModel vm
    // The staff picker of a service row, or of a package not sold on a ticket yet.
    readonly property bool staffPicks: !!vm && vm.picksStaff && !locked
                                       && (kind === "service" || (kind === "package" && !written))
    readonly property string detail: kind === "giftCard" ? Loc.tr3("Gift Card", "禮物卡", "礼物卡")
        : kind === "certificate" ? Loc.tr3("Gift Certificate", "服務券", "服务券")
        : kind === "package" ? Loc.tr3("Package", "套餐", "套餐")
        : paidBy.length > 0 ? Loc.tr3("Paid by ", "使用 ", "使用 ") + paidBy
        : redeemed ? Loc.tr3("Paid by package", "使用套餐", "使用套餐") : ""

    objectName: "cartRow-" + index
    width: ListView.view ? ListView.view.width : Ui.w(360)
    implicitHeight: Math.max(column.implicitHeight, priceColumn.implicitHeight) + Ui.h(20)
    radius: Ui.r(12)
    color: Theme.raisedFill
    border.width: issueText.length > 0 ? 1 : 0
    border.color: Theme.warning

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: priceColumn.left
        anchors.leftMargin: Ui.w(row.addOn ? 28 : 14)
        anchors.rightMargin: Ui.w(8)
        anchors.verticalCenter: parent.verticalCenter
        spacing: Ui.h(3)
        Text {
            width: parent.width
            text: row.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.primaryText
            font: Theme.font("bodyLarge", Ui.sx)
        }
        Item {
            id: ownerPicker
            // An owner that is none of the entries shows nothing rather than a wrong name.
            visible: row.ownerLabels.length > 0 && row.ownerIndex >= 0
            width: parent.width
            height: visible ? ownerField.height : 0
            readonly property string prefix: Loc.tr3("For: ", "對象：", "对象：")
            readonly property string current: row.ownerIndex >= 0 && row.ownerIndex < row.ownerLabels.length
                                              ? row.ownerLabels[row.ownerIndex] : ""
            Text {
                objectName: "cartLineOwnerText-" + row.index
                visible: !row.ownerEditable
                width: parent.width
                text: ownerPicker.prefix + ownerPicker.current
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.secondaryText
                font: Theme.font("bodyCompact", Ui.sx)
            }
            StaffPickerField {
                id: ownerField
                objectName: "cartLineOwnerPicker"
                visible: row.ownerEditable
                compact: true
                width: Math.min(Ui.w(200), parent.width)
                name: ownerPicker.current
                prefix: ownerPicker.prefix
                enabled: !row.vm.busy
                opacity: enabled ? 1 : 0.45
                Accessible.role: Accessible.ComboBox
                Accessible.name: ownerPicker.prefix + ownerPicker.current
                onTapped: if (enabled) ownerMenu.open()
            }
            Popup {
                id: ownerMenu
                objectName: "cartLineOwnerMenu"
                y: ownerField.height
                padding: Ui.r(6)
                background: Rectangle { radius: Ui.r(12); color: Theme.cardSurface; border.width: 1; border.color: Theme.cardOutline }
                contentItem: Column {
                    Repeater {
                        model: row.ownerLabels
                        delegate: Rectangle {
                            id: ownerChip
                            required property int index
                            required property string modelData
                            objectName: "cartLineOwner-" + ownerChip.index
                            width: Math.max(Ui.w(180), ownerEntryText.implicitWidth + Ui.w(24))
                            height: Ui.h(44)
                            radius: Ui.r(8)
                            color: ownerChip.index === row.ownerIndex ? Theme.softAccentFill : Theme.clear
                            Accessible.role: Accessible.MenuItem
                            Accessible.name: ownerChip.modelData
                            Text {
                                id: ownerEntryText
                                anchors.left: parent.left
                                anchors.leftMargin: Ui.w(12)
                                anchors.verticalCenter: parent.verticalCenter
                                text: parent.modelData
                                textFormat: Text.PlainText
                                color: ownerChip.index === row.ownerIndex ? Theme.accent : Theme.primaryText
                                font: Theme.font("bodyLarge", Ui.sx)
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: {
                                    ownerMenu.close()
                                    if (parent.index !== row.ownerIndex)
                                        row.vm.setOwner(row.index, parent.index)
                                }
                            }
                        }
                    }
                }
            }
        }
        Row {
            spacing: Ui.w(6)
            visible: row.detail.length > 0 || (row.staffName.length > 0 && !row.staffPicks) || row.written
                     || row.packageLabel.length > 0
            PackageChip {
                visible: row.redeemed && (row.paidBy.length > 0 || row.packageLabel.length === 0)
                objectName: "cartRowRedeemChip-" + row.index
                label: row.detail
            }
            // The customer's packages that may pay this row, or the one that pays it.
            PackageRedeemPill {
                visible: row.packageLabel.length > 0
                objectName: "cartRowPackage-" + row.index
                selected: row.packageSelected
                label: row.packageLabel
                enabled: !row.locked
                onTapped: row.vm.togglePackage(row.index)
            }
            Item {
                // A certificate staged here, not on a ticket yet, can be taken off again.
                objectName: "cartRemoveCertificate-" + row.rowKey
                visible: row.redeemed && row.paidBy.length > 0 && !row.written
                width: Ui.w(30)
                height: Ui.h(30)
                Accessible.role: Accessible.Button
                Accessible.name: Loc.tr3("Remove Gift Certificate", "取消服務券核銷", "取消服务券核销")
                AppIcon { anchors.centerIn: parent; name: "close"; size: Ui.r(14); color: Theme.secondaryText }
                MouseArea { anchors.fill: parent; onClicked: row.vm.removeCertificate(row.index) }
            }
            Text {
                visible: !row.redeemed && row.detail.length > 0
                text: row.detail
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font: Theme.font("bodyCompact", Ui.sx)
            }
            Text {
                visible: row.staffName.length > 0 && !row.staffPicks
                text: row.staffName
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font: Theme.font("bodyCompact", Ui.sx)
            }
            Text {
                visible: row.written
                text: Loc.tr3("On ticket", "已入單", "已入单")
                color: Theme.tertiaryText
                font: Theme.font("bodyCompact", Ui.sx)
            }
        }
        StaffPickerField {
            objectName: "cartRowStaff-" + row.index
            visible: row.staffPicks
            compact: true
            width: Math.min(Math.max(Ui.w(180), implicitWidth), parent.width)
            height: visible ? implicitHeight : 0
            name: row.staffName
            placeholder: Loc.tr3("Any", "任意", "任意")
            prefix: Loc.tr3("Staff: ", "服務人員：", "服务人员：")
            enabled: !row.vm.busy && !row.vm.repricing
            opacity: enabled ? 1 : 0.45
            Accessible.role: Accessible.Button
            Accessible.name: Loc.tr3("Staff for " + row.label, row.label + " 的員工", row.label + " 的员工")
            onTapped: if (enabled) row.vm.pickStaff(row.index)
        }
        Rectangle {
            id: addOnsButton
            objectName: "cartAddOns-" + row.addOnOwner
            visible: row.addOnOwner >= 0
            enabled: !row.vm.addOnsOpening
            width: addOnsContent.implicitWidth + Ui.w(20)
            height: Math.max(Ui.h(30), addOnsContent.implicitHeight + Ui.h(8))
            radius: Ui.r(8)
            color: Theme.softAccentFill
            border.width: 1
            border.color: Theme.accent
            opacity: enabled ? 1 : 0.38
            Accessible.role: Accessible.Button
            Accessible.name: Loc.tr3("Add-ons for " + row.label, row.label + " 的加購項目", row.label + " 的加购项目")
            Row {
                id: addOnsContent
                anchors.centerIn: parent
                spacing: Ui.w(4)
                AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "plus"; size: Ui.r(16); color: Theme.accent }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Loc.tr3("Add-ons", "加購", "加购")
                    color: Theme.accent
                    font: Theme.font("bodyCompact", Ui.sx)
                }
            }
            MouseArea { anchors.fill: parent; onClicked: if (addOnsButton.enabled) row.vm.openAddOns(row.index) }
        }
        Text {
            objectName: "cartRowIssue-" + row.index
            visible: row.issueText.length > 0
            width: parent.width
            text: row.issueText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.warning
            font: Theme.font("bodyCompact", Ui.sx)
            MouseArea { anchors.fill: parent; onClicked: row.vm.retryQuote() }
        }
    }

    component StepButton: Rectangle {
        id: step
        property string glyph
        signal tapped()
        width: Ui.w(30)
        height: Ui.w(30)
        radius: width / 2
        color: Theme.innerControlFill
        border.width: 1
        border.color: Theme.controlOutline
        opacity: enabled ? 1 : 0.45
        Text { anchors.centerIn: parent; text: step.glyph; color: Theme.controlText; font: Theme.font("bodyLarge", Ui.sx) }
        MouseArea { anchors.fill: parent; onClicked: step.tapped() }
    }

    Column {
        id: priceColumn
        anchors.right: parent.right
        anchors.rightMargin: Ui.w(12)
        anchors.verticalCenter: parent.verticalCenter
        spacing: Ui.h(4)
        Text {
            anchors.right: parent.right
            objectName: "cartRowPrice-" + row.index
            text: row.priceText
            color: Theme.primaryText
            font: Theme.font("bodyLarge", Ui.sx)
        }
        Row {
            anchors.right: parent.right
            spacing: Ui.w(6)
            visible: !row.locked
            StepButton {
                objectName: "cartRowMinus-" + row.index
                glyph: row.count > 1 ? "−" : "×"
                // Lines on a ticket are taken off through the ticket, never from the cart alone.
                visible: !row.written || row.vm.editsWrittenRows
                enabled: !row.vm.repricing && !row.vm.busy
                onTapped: row.count > 1 ? row.vm.decrement(row.index) : row.vm.removeRow(row.index)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                objectName: "cartRowCount-" + row.index
                text: row.count
                color: Theme.primaryText
                font: Theme.font("bodyMedium", Ui.sx)
            }
            StepButton {
                objectName: "cartRowPlus-" + row.index
                glyph: "+"
                visible: row.kind !== "certificate" && row.kind !== "giftCard"
                enabled: !row.vm.repricing
                onTapped: row.vm.increment(row.index)
            }
        }
    }
}
