import QtQuick
import Glimmerpad

// The detail's "More" slot: check-in, the customer's orders, the activity log and archiving. A tap
// on an entry closes the menu first; a tap outside it closes it with nothing run.
Item {
    id: more
    required property CustomersScreenViewModel vm
    signal viewOrders()
    property bool opened: false
    width: Ui.w(100)
    height: Ui.h(48)

    KitButton {
        objectName: "customerActionMore"
        anchors.fill: parent
        text: Loc.tr3("More", "更多", "更多") + "  ⌄"
        onClicked: more.opened = !more.opened
    }
    MouseArea {
        parent: more.opened ? more.Window.contentItem : more
        anchors.fill: parent
        visible: more.opened
        z: 998
        onClicked: more.opened = false
    }
    Rectangle {
        objectName: "customerMoreMenu"
        parent: more.opened ? more.Window.contentItem : more
        visible: more.opened
        z: 999
        x: more.opened ? more.mapToItem(parent, 0, 0).x - Ui.w(106) : 0
        y: more.opened ? more.mapToItem(parent, 0, more.height).y - Ui.h(1) : 0
        width: Ui.w(206)
        height: entries.implicitHeight
        radius: Ui.r(12)
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.border
        Column {
            id: entries
            width: parent.width
            Repeater {
                model: [
                    { key: "customerMoreCheckIn", label: Loc.tr3("Check-in", "報到", "报到") },
                    { key: "customerMoreOrders", label: Loc.tr3("View Orders", "查看訂單", "查看订单") },
                    { key: "customerMoreActivity", label: Loc.tr3("Customer Activity Log", "客戶活動紀錄", "客户活动纪录") },
                    { key: "customerMoreArchive", label: Loc.tr3("Archive Customer", "封存客戶", "封存客户") }
                ]
                Item {
                    objectName: modelData.key
                    width: entries.width
                    height: Ui.h(44)
                    Text {
                        x: Ui.w(16)
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.label
                        color: modelData.key === "customerMoreArchive" ? Theme.danger : Theme.text
                        font.pixelSize: Ui.font(14); font.family: Theme.sansFamily
                    }
                    Rectangle { visible: index < 3; anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            more.opened = false
                            if (modelData.key === "customerMoreCheckIn") more.vm.checkIn()
                            else if (modelData.key === "customerMoreOrders") more.viewOrders()
                            else if (modelData.key === "customerMoreActivity") more.vm.openActivity()
                            else more.vm.openArchive()
                        }
                    }
                }
            }
        }
    }
}
