pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The matches of the customer search: a spinner while it looks, a failure or "nothing found" text,
// the first five customers, then the row that adds the query as a new customer.
Rectangle {
    id: results
    required property var search
    objectName: "cartCustomerResults"
    implicitHeight: resultColumn.implicitHeight + Ui.h(12)
    radius: Ui.r(10)
    color: Theme.cardSurface
    border.width: 1
    border.color: Theme.cardOutline
    readonly property bool loading: search.status === CartCustomerSearchViewModel.Loading
    readonly property bool ready: search.status === CartCustomerSearchViewModel.Ready

    Column {
        id: resultColumn
        anchors.top: parent.top
        anchors.topMargin: Ui.h(6)
        width: parent.width
        BusyIndicator {
            visible: results.loading
            running: visible
            x: Ui.w(12)
            width: Ui.w(22)
            height: width
        }
        Text {
            visible: results.search.status === CartCustomerSearchViewModel.Failed
            x: Ui.w(12)
            text: Loc.tr3("Couldn't load customers", "客戶資料載入失敗", "客户资料载入失败")
            color: Theme.error
            font: Theme.font("bodyMedium", Ui.sx)
        }
        Text {
            visible: results.ready && results.search.results.length === 0
            x: Ui.w(12)
            text: Loc.tr3("No matching customer", "找不到符合的客戶", "找不到符合的客户")
            color: Theme.secondaryText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        Repeater {
            // A hidden list makes no rows: only the shown one answers to the row names.
            model: results.visible ? results.search.results : []
            delegate: Item {
                id: resultRow
                required property var modelData
                required property int index
                objectName: "cartCustomerResult-" + resultRow.index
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
                    Text { anchors.centerIn: parent; text: resultRow.modelData.initials; textFormat: Text.PlainText
                           color: Theme.accentText; font: Theme.font("bodyCompact", Ui.sx) }
                }
                Column {
                    anchors.left: resultAvatar.right
                    anchors.leftMargin: Ui.w(10)
                    anchors.right: parent.right
                    anchors.rightMargin: Ui.w(8)
                    anchors.verticalCenter: parent.verticalCenter
                    Row {
                        spacing: Ui.w(6)
                        Text { text: resultRow.modelData.name; textFormat: Text.PlainText; color: Theme.primaryText
                               elide: Text.ElideRight; font: Theme.font("bodyMedium", Ui.sx) }
                        VipBadge { visible: resultRow.modelData.vip; anchors.verticalCenter: parent.verticalCenter }
                        AllergyBadge { visible: resultRow.modelData.allergy; anchors.verticalCenter: parent.verticalCenter }
                    }
                    Text { visible: resultRow.modelData.phone.length > 0; text: resultRow.modelData.phone; textFormat: Text.PlainText
                           color: Theme.secondaryText; font: Theme.font("bodyCompact", Ui.sx) }
                }
                MouseArea { anchors.fill: parent; onClicked: results.search.select(resultRow.index) }
            }
        }
        Rectangle {
            visible: addRow.visible && results.search.results.length > 0
            x: Ui.w(12)
            width: resultColumn.width - Ui.w(24)
            height: 1
            color: Theme.cardOutline
        }
        Item {
            id: addRow
            objectName: "cartCustomerAddRow"
            visible: results.search.canAdd && !results.loading
            width: resultColumn.width
            height: Ui.h(44)
            AppIcon {
                id: addIcon
                x: Ui.w(16)
                anchors.verticalCenter: parent.verticalCenter
                name: "people"
                size: Ui.r(18)
                color: Theme.accentText
            }
            Text {
                anchors.left: addIcon.right
                anchors.leftMargin: Ui.w(12)
                anchors.right: parent.right
                anchors.rightMargin: Ui.w(8)
                anchors.verticalCenter: parent.verticalCenter
                // Worded here so that it follows a change of language.
                readonly property string typed: results.search.query.trim()
                text: typed.length === 0 ? Loc.tr3("Add new customer", "新增客戶", "新增客户")
                      : Loc.tr3("Add \"", "將「", "将「") + typed + Loc.tr3("\" as new customer", "」新增為新客戶", "」新增为新客户")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.accentText
                font: Theme.font("bodyMedium", Ui.sx)
            }
            MouseArea { anchors.fill: parent; onClicked: results.search.addNew(true) }
        }
    }
}
