import QtQuick
import QtQuick.Controls
import Glimmerpad

// The cart's customer: avatar, name, tier and an allergy mark, with a way to take the customer off;
// without one, the search for a customer by name or phone.
Column {
    id: block
    property var vm
    readonly property var search: vm.customerSearch
    objectName: "cartCustomerBlock"
    spacing: Ui.h(6)

    Rectangle {
        id: card
        width: parent.width
        visible: block.vm.hasCustomer || !block.search
        implicitHeight: Ui.h(64)
        height: implicitHeight
        radius: Ui.r(14)
        color: Theme.raisedFill

        Rectangle {
            id: avatar
            width: Ui.w(42)
            height: width
            radius: width / 2
            anchors.left: parent.left
            anchors.leftMargin: Ui.w(12)
            anchors.verticalCenter: parent.verticalCenter
            color: block.vm.hasCustomer ? Theme.softAccentFill : Theme.raisedFill
            Text {
                anchors.centerIn: parent
                text: block.vm.customerInitials
                textFormat: Text.PlainText
                color: Theme.accentText
                font: Theme.font("labelLarge", Ui.sx)
            }
        }
        Column {
            anchors.left: avatar.right
            anchors.leftMargin: Ui.w(12)
            anchors.right: clear.visible ? clear.left : parent.right
            anchors.rightMargin: Ui.w(8)
            anchors.verticalCenter: parent.verticalCenter
            spacing: Ui.h(2)
            Text {
                objectName: "cartCustomerName"
                width: parent.width
                text: block.vm.customerName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.primaryText
                font: Theme.font("bodyLarge", Ui.sx)
            }
            Row {
                spacing: Ui.w(6)
                Text {
                    visible: block.vm.tierName.length > 0
                    text: block.vm.tierName
                    textFormat: Text.PlainText
                    color: Theme.accentText
                    font: Theme.font("bodyCompact", Ui.sx)
                }
                Text {
                    visible: block.vm.customerHasAllergy
                    text: Loc.allergyLabel
                    color: Theme.error
                    font: Theme.font("bodyCompact", Ui.sx)
                }
                Text {
                    visible: !block.vm.hasCustomer
                    text: Loc.tr3("No customer selected", "未選擇客戶", "未选择客户")
                    color: Theme.tertiaryText
                    font: Theme.font("bodyCompact", Ui.sx)
                }
            }
        }
        Item {
            id: clear
            objectName: "cartClearCustomer"
            visible: !!block.search && block.vm.canClearCustomer
            width: Ui.w(48)
            height: Ui.h(48)
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.Button
            Accessible.name: Loc.tr3("Remove customer", "移除客戶", "移除客户")
            AppIcon { anchors.centerIn: parent; name: "close"; size: Ui.r(18); color: Theme.secondaryText }
            MouseArea { anchors.fill: parent; onClicked: block.search.clearCustomer() }
        }
    }

    TextField {
        id: field
        objectName: "cartCustomerSearch"
        visible: !!block.search && !block.vm.hasCustomer
        width: parent.width
        placeholderText: Loc.tr3("Search customer or add new...", "搜尋客戶或新增...", "搜寻客户或新增...")
        text: block.search ? block.search.query : ""
        onTextEdited: block.search.query = text
        readOnly: block.search ? block.search.busy : false
        font: Theme.font("bodyLarge", Ui.sx)
        color: Theme.primaryText
        placeholderTextColor: Theme.hintText
        background: Rectangle {
            radius: Ui.r(10)
            color: Theme.inputFill
            border.width: 1
            border.color: Theme.controlOutline
        }
    }

    Rectangle {
        id: results
        objectName: "cartCustomerResults"
        visible: field.visible && block.search && block.search.query.trim().length > 0
        width: parent.width
        height: resultColumn.implicitHeight + Ui.h(12)
        radius: Ui.r(10)
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.cardOutline
        Column {
            id: resultColumn
            anchors.top: parent.top
            anchors.topMargin: Ui.h(6)
            width: parent.width
            Text {
                visible: block.search && block.search.status === CartCustomerSearchViewModel.Loading
                x: Ui.w(12)
                text: "…"
                color: Theme.secondaryText
                font: Theme.font("bodyMedium", Ui.sx)
            }
            Text {
                visible: block.search && block.search.status === CartCustomerSearchViewModel.Failed
                x: Ui.w(12)
                text: Loc.tr3("Couldn't load customers", "客戶資料載入失敗", "客户资料载入失败")
                color: Theme.error
                font: Theme.font("bodyMedium", Ui.sx)
            }
            Text {
                visible: block.search && block.search.status === CartCustomerSearchViewModel.Ready
                         && block.search.results.length === 0
                x: Ui.w(12)
                text: Loc.tr3("No matching customer", "找不到符合的客戶", "找不到符合的客户")
                color: Theme.secondaryText
                font: Theme.font("bodyMedium", Ui.sx)
            }
            Repeater {
                model: block.search ? block.search.results : []
                delegate: Item {
                    required property var modelData
                    required property int index
                    objectName: "cartCustomerResult-" + index
                    width: resultColumn.width
                    height: Ui.h(48)
                    Rectangle {
                        id: resultAvatar
                        x: Ui.w(12)
                        anchors.verticalCenter: parent.verticalCenter
                        width: Ui.w(32)
                        height: width
                        radius: width / 2
                        color: Theme.softAccentFill
                        Text { anchors.centerIn: parent; text: modelData.initials; textFormat: Text.PlainText
                               color: Theme.accentText; font: Theme.font("bodyCompact", Ui.sx) }
                    }
                    Column {
                        anchors.left: resultAvatar.right
                        anchors.leftMargin: Ui.w(10)
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        Row {
                            spacing: Ui.w(6)
                            Text { text: modelData.name; textFormat: Text.PlainText; color: Theme.primaryText
                                   font: Theme.font("bodyMedium", Ui.sx) }
                            Text { visible: modelData.allergy; text: Loc.allergyLabel; color: Theme.error
                                   font: Theme.font("bodyCompact", Ui.sx) }
                        }
                        Text { visible: modelData.phone.length > 0; text: modelData.phone; textFormat: Text.PlainText
                               color: Theme.secondaryText; font: Theme.font("bodyCompact", Ui.sx) }
                    }
                    MouseArea { anchors.fill: parent; onClicked: block.search.select(index) }
                }
            }
        }
    }
}
