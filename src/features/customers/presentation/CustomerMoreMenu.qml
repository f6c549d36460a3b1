pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The detail's "More" button and its menu: check-in, the customer's orders, the activity log and
// archiving. A choice closes the menu first; Escape or a press outside closes it with nothing run.
Item {
    id: more
    required property CustomersScreenViewModel vm
    signal viewOrders()
    width: Ui.w(100)
    height: Ui.h(48)

    KitButton {
        id: opener
        objectName: "customerActionMore"
        anchors.fill: parent
        text: Loc.tr3("More", "更多", "更多") + "  ⌄"
        onClicked: menu.visible ? menu.close() : menu.open()
    }
    KitMenu {
        id: menu
        objectName: "customerMoreMenu"
        opener: opener
        // Its right edge under the button's.
        x: opener.width - width
        width: Ui.w(206)
        KitMenuRow {
            objectName: "customerMoreCheckIn"
            text: Loc.tr3("Check-in", "報到", "报到")
            onTriggered: more.vm.checkIn()
        }
        KitMenuRow {
            objectName: "customerMoreOrders"
            text: Loc.tr3("View Orders", "查看訂單", "查看订单")
            onTriggered: more.viewOrders()
        }
        KitMenuRow {
            objectName: "customerMoreActivity"
            text: Loc.tr3("Customer Activity Log", "客戶活動紀錄", "客户活动纪录")
            onTriggered: more.vm.openActivity()
        }
        KitMenuRow {
            objectName: "customerMoreArchive"
            text: Loc.tr3("Archive Customer", "封存客戶", "封存客户")
            destructive: true
            onTriggered: more.vm.openArchive()
        }
    }
}
