pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The customer's packages: usable ones first with what is left of each, then used-up ones, then
// the rest; a usable session card can be booked with.
Rectangle {
    id: card
    required property var view
    signal book(var packageId)
    objectName: "customerPackagesCard"
    height: packagesColumn.implicitHeight + Ui.h(40)
    radius: Ui.r(Theme.radiusLg)
    color: Theme.raisedFill
    Column {
        id: packagesColumn
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(Theme.space3xl) }
        spacing: Ui.h(Theme.spaceMd)
        Text { text: Loc.tr3("Active Packages", "有效套餐", "有效套餐"); color: Theme.mutedText; font: Theme.font("captionStrong", Ui.sx) }
        BusyIndicatorDots { visible: card.view.state === "loading" }
        Text {
            objectName: "customerPackagesMessage"
            visible: ["error", "unavailable", "empty"].indexOf(card.view.state) >= 0
            width: parent.width
            wrapMode: Text.Wrap
            text: card.view.state === "unavailable"
                  ? Loc.tr3("Packages aren't available from the main device yet.", "主裝置目前尚未提供套餐資料。", "主设备目前尚未提供套餐资料。")
                  : card.view.state === "error"
                    ? Loc.tr3("We couldn't load the packages. Please try again.", "無法載入套餐，請再試一次。", "无法载入套餐，请再试一次。")
                    : Loc.tr3("No packages yet.", "尚無套餐。", "尚无套餐。")
            color: Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        Repeater {
            model: card.view.rows || []
            Rectangle {
                id: packageRow
                required property var modelData
                objectName: "customerPackage-" + packageRow.modelData.id
                width: packagesColumn.width
                height: Ui.h(84)
                radius: Ui.r(Theme.radiusMd)
                color: Theme.cardSurface
                opacity: packageRow.modelData.usable ? 1 : 0.6
                Column {
                    anchors { left: parent.left; right: bookButton.left; verticalCenter: parent.verticalCenter; leftMargin: Ui.w(Theme.spaceXl); rightMargin: Ui.w(Theme.spaceLg) }
                    spacing: Ui.h(5)
                    Row {
                        spacing: Ui.w(Theme.spaceSm)
                        Text { text: packageRow.modelData.name; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("listTitle", Ui.sx) }
                        CustomerBadge { anchors.verticalCenter: parent.verticalCenter; label: packageRow.modelData.status }
                    }
                    Rectangle {
                        width: parent.width; height: Ui.h(6); radius: height / 2
                        color: Theme.divider
                        Rectangle { width: parent.width * packageRow.modelData.fraction; height: parent.height; radius: parent.radius; color: Theme.accent }
                    }
                    Text { text: packageRow.modelData.amounts + (packageRow.modelData.amounts.length > 0 ? "  ·  " : "") + packageRow.modelData.expiry; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                }
                KitButton {
                    id: bookButton
                    objectName: "customerPackageBook-" + packageRow.modelData.id
                    anchors { right: parent.right; rightMargin: Ui.w(Theme.spaceXl); verticalCenter: parent.verticalCenter }
                    visible: packageRow.modelData.bookable
                    width: visible ? implicitWidth : 0
                    text: Loc.tr3("Book", "預約", "预约")
                    onClicked: card.book(packageRow.modelData.id)
                }
            }
        }
    }
}
