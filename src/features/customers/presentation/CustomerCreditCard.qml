pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The customer's store credit: the balance and the latest changes to it.
Rectangle {
    id: card
    required property var view
    objectName: "customerStoreCreditCard"
    height: creditColumn.implicitHeight + Ui.h(40)
    radius: Ui.r(Theme.radiusLg)
    color: Theme.raisedFill
    Column {
        id: creditColumn
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(Theme.space3xl) }
        spacing: Ui.h(Theme.spaceMd)
        Text { text: Loc.tr3("Store Credit", "店內儲值金", "店内储值金"); color: Theme.mutedText; font: Theme.font("captionStrong", Ui.sx) }
        Text { objectName: "customerStoreCreditBalance"; text: card.view.balance || ""; color: Theme.text; font: Theme.font("countdown", Ui.sx) }
        BusyIndicatorDots { visible: card.view.state === "loading" }
        Text {
            visible: card.view.state === "error" || (card.view.state === "ready" && card.view.rows.length === 0)
            text: card.view.state === "error" ? Loc.tr3("We couldn't load the store credit history.", "無法載入儲值金紀錄。", "无法载入储值金纪录。")
                                               : Loc.tr3("No store credit changes yet.", "尚無儲值金異動。", "尚无储值金异动。")
            color: Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        Repeater {
            model: card.view.rows
            Item {
                id: creditEntry
                required property var modelData
                objectName: "storeCreditEntry-" + creditEntry.modelData.id
                width: creditColumn.width
                height: Ui.h(44)
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width * 0.6
                    Text { width: parent.width; elide: Text.ElideRight; text: creditEntry.modelData.reason !== "" ? creditEntry.modelData.reason : creditEntry.modelData.date; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("bodyCompact", Ui.sx) }
                    Text { width: parent.width; elide: Text.ElideRight; text: creditEntry.modelData.date + (creditEntry.modelData.staff !== "" ? " · " + creditEntry.modelData.staff : ""); textFormat: Text.PlainText; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                }
                Column {
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    Text { anchors.right: parent.right; text: creditEntry.modelData.amount; color: Theme.text; font: Theme.font("rowAction", Ui.sx) }
                    Text { anchors.right: parent.right; text: Loc.tr3("Balance ", "餘額 ", "余额 ") + creditEntry.modelData.balanceAfter; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                }
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
            }
        }
    }
}
