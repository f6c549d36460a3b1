pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The walk-in check-in: the customer column and the service column, and "Add to Waiting".
Rectangle {
    id: screen
    objectName: "checkinScreen"
    required property WalkInCheckInViewModel vm
    property var router: null
    color: Theme.pageBackground

    // The customer column.
    Rectangle {
        id: customerColumn
        width: Ui.w(400); height: parent.height
        color: Theme.panelBackground
        border.width: 1; border.color: Theme.divider
        Column {
            anchors.fill: parent
            anchors.margins: Ui.w(16)
            spacing: Ui.h(12)
            Row {
                width: parent.width
                spacing: Ui.w(8)
                Rectangle {
                    width: parent.width - addButton.width - parent.spacing; height: Ui.h(44); radius: Ui.r(12)
                    color: Theme.inputFill; border.width: 1; border.color: Theme.controlOutline
                    TextField {
                        id: searchField
                        objectName: "checkinSearch"
                        anchors.fill: parent; anchors.leftMargin: Ui.w(8); anchors.rightMargin: Ui.w(32)
                        background: null
                        placeholderText: Loc.tr3("Search by name or phone…", "以姓名或電話搜尋…", "以姓名或电话搜寻…")
                        color: Theme.primaryText; placeholderTextColor: Theme.hintText
                        font: Theme.font("bodyCompact", Ui.sx)
                        onTextEdited: screen.vm.setSearch(text)
                    }
                    KitText {
                        visible: searchField.text.length > 0
                        anchors.right: parent.right; anchors.rightMargin: Ui.w(10); anchors.verticalCenter: parent.verticalCenter
                        text: "✕"; color: Theme.mutedText; textStyle: "bodyCompact"
                        MouseArea { anchors.fill: parent; anchors.margins: -Ui.w(6); onClicked: { searchField.text = ""; screen.vm.setSearch("") } }
                    }
                }
                TourAnchor {
                    anchorKey: "checkin.new_customer"
                    tap: function() { screen.vm.addCustomer() }
                    width: addButton.width; height: addButton.height
                    Rectangle {
                        id: addButton
                        objectName: "checkinAddCustomer"
                        width: Ui.h(44); height: Ui.h(44); radius: Ui.r(12)
                        color: Theme.softAccentFill
                        KitText { anchors.centerIn: parent; text: "+"; color: Theme.accent; textStyle: "brandName" }
                        MouseArea { anchors.fill: parent; onClicked: screen.vm.addCustomer() }
                    }
                }
            }
            Rectangle {
                objectName: "checkinWalkIn"
                width: parent.width; height: Ui.h(64); radius: Ui.r(14)
                color: screen.vm.walkInSelected ? Theme.withAlpha(Theme.accent, 0.14) : Theme.translucentCardFill
                border.width: screen.vm.walkInSelected ? 1.5 : 1
                border.color: screen.vm.walkInSelected ? Theme.accent : Theme.cardOutline
                Column {
                    anchors.verticalCenter: parent.verticalCenter; x: Ui.w(16)
                    KitText {
                        text: Loc.tr3("Walk-in Guest", "現場顧客", "现场顾客")
                        color: Theme.primaryText; textStyle: "listTitle"
                    }
                    KitText {
                        text: Loc.tr3("No search needed · select services directly", "無需搜尋 · 直接選擇服務", "无需搜寻 · 直接选择服务")
                        color: Theme.mutedText; textStyle: "caption"
                    }
                }
                MouseArea { anchors.fill: parent; onClicked: screen.vm.chooseWalkIn() }
            }
            KitText {
                text: Loc.tr3("CUSTOMERS", "顧客", "顾客")
                color: Theme.mutedText; textStyle: "captionSpaced"
            }
            Item {
                width: parent.width; height: parent.height - y
                KitText {
                    anchors.centerIn: parent
                    visible: screen.vm.customerState !== WalkInCheckInViewModel.Rows
                    text: screen.vm.customerState === WalkInCheckInViewModel.Loading ? "…"
                          : screen.vm.customerState === WalkInCheckInViewModel.Failed ? screen.vm.customerError
                          : Loc.tr3("No customers found", "找不到顧客", "找不到顾客")
                    color: Theme.mutedText; textStyle: "bodyMedium"
                }
                ListView {
                    anchors.fill: parent; clip: true; spacing: Ui.h(6)
                    visible: screen.vm.customerState === WalkInCheckInViewModel.Rows
                    model: screen.vm.customers
                    delegate: Column {
                        id: customerEntry
                        required property var modelData
                        required property int index
                        width: ListView.view.width
                        spacing: Ui.h(4)
                        // The first row is where a guided tour points.
                        TourAnchor {
                            anchorKey: customerEntry.index === 0 ? "checkin.customer_row" : ""
                            tap: function() { screen.vm.tapCustomer(customerEntry.modelData.id) }
                            width: customerEntry.width; height: Ui.h(56)
                            Rectangle {
                                readonly property var modelData: customerEntry.modelData
                                objectName: "checkinCustomer-" + modelData.id
                                width: customerEntry.width; height: Ui.h(56); radius: Ui.r(12)
                                color: modelData.selected ? Theme.withAlpha(Theme.accent, 0.14) : Theme.translucentCardFill
                                border.width: modelData.selected ? 1.5 : 1
                                border.color: modelData.selected ? Theme.accent : Theme.cardOutline
                                FrontDeskAvatar {
                                    id: av
                                    x: Ui.w(10); anchors.verticalCenter: parent.verticalCenter
                                    size: Ui.r(36); initials: customerEntry.modelData.initials
                                }
                                Column {
                                    anchors.left: av.right; anchors.leftMargin: Ui.w(10); anchors.verticalCenter: parent.verticalCenter
                                    KitText {
                                        text: customerEntry.modelData.name + (customerEntry.modelData.allergy ? "  ⚠" : "")
                                        color: Theme.primaryText; textStyle: "rowAction"
                                    }
                                    KitText {
                                        text: customerEntry.modelData.phone
                                        color: Theme.mutedText; textStyle: "caption"
                                    }
                                }
                                MouseArea { anchors.fill: parent; onClicked: screen.vm.tapCustomer(customerEntry.modelData.id) }
                            }
                        }
                        // The chosen customer's history (a Repeater of one: Qt 6.4's Loader refuses a bound
                        // component).
                        Repeater {
                            model: customerEntry.modelData.selected && screen.vm.historyState !== WalkInCheckInViewModel.HistoryNone ? 1 : 0
                            delegate: CheckinHistoryPanel { width: customerEntry.width; vm: screen.vm }
                        }
                    }
                }
            }
        }
    }

    // The service column.
    Item {
        anchors.left: customerColumn.right; anchors.right: parent.right; anchors.top: parent.top; anchors.bottom: cta.top
        anchors.margins: Ui.w(20)
        Flickable {
            anchors.fill: parent
            contentHeight: serviceColumn.implicitHeight
            clip: true
            Column {
                id: serviceColumn
                width: parent.width
                spacing: Ui.h(14)
                Row {
                    spacing: Ui.w(10)
                    KitText {
                        text: screen.vm.heading
                        color: Theme.primaryText; textStyle: "sheetTitle"
                    }
                    Rectangle {
                        visible: screen.vm.selectedCount > 0
                        anchors.verticalCenter: parent.verticalCenter
                        height: Ui.h(24); width: badge.implicitWidth + Ui.w(16); radius: height / 2
                        color: Theme.softAccentFill
                        KitText {
                            id: badge; anchors.centerIn: parent
                            text: screen.vm.selectedCount + Loc.tr3(" selected", " 項已選", " 项已选")
                            color: Theme.accent; textStyle: "captionStrong"
                        }
                    }
                }
                CustomerRedeemablePackagesPanel {
                    objectName: "checkinPackageCards"
                    width: parent.width
                    visible: screen.vm.showPackages && vm.chips.length > 0
                    vm: screen.vm.packagePanel
                }
                Flow {
                    width: parent.width; spacing: Ui.w(8)
                    Repeater {
                        model: screen.vm.categories
                        delegate: Rectangle {
                            id: category
                            required property var modelData
                            height: Ui.h(32); width: catText.implicitWidth + Ui.w(24); radius: height / 2
                            color: modelData.selected ? Theme.accent : Theme.clear
                            border.width: modelData.selected ? 0 : 1; border.color: Theme.cardOutline
                            KitText {
                                id: catText; anchors.centerIn: parent
                                text: category.modelData.label
                                color: category.modelData.selected ? Theme.onPrimary : Theme.secondaryText
                                textStyle: "bodyMedium"
                            }
                            MouseArea { anchors.fill: parent; onClicked: screen.vm.setCategory(category.modelData.name) }
                        }
                    }
                }
                Flow {
                    width: parent.width; spacing: Ui.w(10)
                    Repeater {
                        model: screen.vm.services
                        delegate: Rectangle {
                            id: service
                            required property var modelData
                            objectName: "checkinService-" + modelData.id
                            height: Ui.h(56); width: Math.max(Ui.w(150), chipCol.implicitWidth + Ui.w(28)); radius: Ui.r(12)
                            color: modelData.selected ? Theme.withAlpha(Theme.accent, 0.14) : Theme.translucentCardFill
                            border.width: modelData.selected ? 1.5 : 1
                            border.color: modelData.selected ? Theme.accent : Theme.cardOutline
                            Column {
                                id: chipCol; anchors.centerIn: parent
                                KitText {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: service.modelData.name
                                    color: Theme.primaryText; textStyle: "rowAction"
                                }
                                KitText {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: service.modelData.staged ? Loc.tr3("Package", "套餐", "套餐") : service.modelData.price
                                    color: Theme.accent; textStyle: "caption"
                                }
                            }
                            MouseArea { anchors.fill: parent; onClicked: screen.vm.toggleService(service.modelData.id) }
                        }
                    }
                }
                KitText {
                    visible: screen.vm.selectedCount > 0
                    text: Loc.tr3("Select Staff", "選擇員工", "选择员工")
                    color: Theme.primaryText; textStyle: "leadStrong"
                }
                Column {
                    width: parent.width
                    spacing: Ui.h(8)
                    Repeater {
                        model: screen.vm.selectedRows
                        delegate: Rectangle {
                            id: staffRow
                            required property var modelData
                            width: serviceColumn.width; height: Ui.h(56); radius: Ui.r(12)
                            color: Theme.translucentCardFill; border.width: 1; border.color: Theme.cardOutline
                            Rectangle {
                                id: dot
                                x: Ui.w(14); anchors.verticalCenter: parent.verticalCenter
                                width: Ui.r(8); height: width; radius: width / 2; color: Theme.accent
                            }
                            KitText {
                                id: rowName
                                anchors.left: dot.right; anchors.leftMargin: Ui.w(8); anchors.verticalCenter: parent.verticalCenter
                                text: staffRow.modelData.name
                                color: Theme.primaryText; textStyle: "labelStrong"
                            }
                            KitText {
                                anchors.left: rowName.right; anchors.leftMargin: Ui.w(8); anchors.verticalCenter: parent.verticalCenter
                                text: staffRow.modelData.price
                                color: Theme.mutedText; textStyle: "caption"
                            }
                            Repeater {
                                model: screen.vm.showPackages ? 1 : 0
                                delegate: PackageRedeemChip {
                                    objectName: "checkinPackageChip-" + staffRow.modelData.serviceId
                                    anchors.right: staffPicker.left; anchors.rightMargin: Ui.w(10); anchors.verticalCenter: staffPicker.verticalCenter
                                    vm: screen.vm.packageChipFor(staffRow.modelData.serviceId)
                                }
                            }
                            Rectangle {
                                id: staffPicker
                                objectName: "checkinStaff-" + staffRow.modelData.serviceId
                                anchors.right: parent.right; anchors.rightMargin: Ui.w(10); anchors.verticalCenter: parent.verticalCenter
                                width: Ui.w(200); height: Ui.h(40); radius: Ui.r(10)
                                color: Theme.inputFill; border.width: 1; border.color: Theme.controlOutline
                                KitText {
                                    anchors.left: parent.left; anchors.leftMargin: Ui.w(12); anchors.verticalCenter: parent.verticalCenter
                                    text: staffRow.modelData.staff
                                    color: Theme.primaryText; textStyle: "bodyMedium"
                                }
                                MouseArea { anchors.fill: parent; onClicked: screen.vm.pickStaffFor(staffRow.modelData.serviceId) }
                            }
                        }
                    }
                }
            }
        }
    }
    Rectangle {
        id: cta
        objectName: "checkinSubmit"
        anchors.left: customerColumn.right; anchors.right: parent.right; anchors.bottom: parent.bottom
        anchors.margins: Ui.w(20)
        height: Ui.h(56); radius: Ui.r(14)
        color: screen.vm.canSubmit ? Theme.accent : Theme.withAlpha(Theme.accent, 0.35)
        BusyIndicator { anchors.centerIn: parent; running: screen.vm.submitting; visible: running; height: parent.height * 0.6; width: height }
        KitText {
            anchors.centerIn: parent
            visible: !screen.vm.submitting
            text: screen.vm.ctaText
            color: Theme.onPrimary; textStyle: "leadStrong"
        }
        MouseArea { anchors.fill: parent; enabled: screen.vm.canSubmit; onClicked: screen.vm.submit() }
    }
}
