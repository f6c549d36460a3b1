pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// One service line of the booking form: name, length and package mark; its times with the clock
// button (appointments); the staff chip; the price and the remove button.
Rectangle {
    id: row
    objectName: "bookingServiceRow"
    property var row
    property bool showTiming: true
    signal tapped()
    signal pickStaff()
    signal remove()
    signal editTiming()

    height: Ui.h(84)
    radius: Ui.r(Theme.radiusLg)
    color: Theme.cardSurface
    border.width: row.row.selected ? 2 : 1
    border.color: row.row.selected ? Theme.accent : Theme.border
    MouseArea { anchors.fill: parent; onClicked: row.tapped() }

    Column {
        anchors { left: parent.left; leftMargin: Ui.w(Theme.spaceLg); right: priceColumn.left; rightMargin: Ui.w(Theme.spaceSm); verticalCenter: parent.verticalCenter }
        spacing: Ui.h(Theme.spaceXs)
        Row {
            width: parent.width
            spacing: Ui.w(Theme.spaceSm)
            Text {
                width: Math.min(implicitWidth, parent.width - minutesChip.width - packageBadge.width - Ui.w(16))
                text: row.row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.text
                font: Theme.font("bodyStrong", Ui.sx)
            }
            Rectangle {
                id: minutesChip
                width: minutesText.implicitWidth + Ui.w(12); height: Ui.h(20); radius: height / 2
                color: Theme.raisedFill
                anchors.verticalCenter: parent.verticalCenter
                Text { id: minutesText; anchors.centerIn: parent; text: row.row.minutes; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
            }
            Rectangle {
                id: packageBadge
                visible: row.row.isPackage
                width: visible ? packageText.implicitWidth + Ui.w(12) : 0; height: Ui.h(20); radius: height / 2
                color: Theme.softAccentFill
                anchors.verticalCenter: parent.verticalCenter
                Text { id: packageText; anchors.centerIn: parent; text: Loc.tr3("Package", "套票", "套票"); color: Theme.accent; font: Theme.font("caption", Ui.sx) }
            }
        }
        Row {
            width: parent.width
            spacing: Ui.w(Theme.spaceSm)
            Text {
                objectName: "serviceLineRange"
                visible: row.showTiming && row.row.rangeText.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: row.row.rangeText
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("caption", Ui.sx)
            }
            Rectangle {
                objectName: "editLineTiming"
                visible: row.showTiming
                width: Ui.r(32); height: Ui.r(32); radius: Ui.r(Theme.radiusMd)
                color: Theme.raisedFill
                anchors.verticalCenter: parent.verticalCenter
                Accessible.name: Loc.tr3("Edit service time", "修改服務時間", "修改服务时间")
                AppIcon { anchors.centerIn: parent; name: "clock"; size: Ui.r(16); color: Theme.accent }
                MouseArea { anchors.fill: parent; onClicked: row.editTiming() }
            }
            Rectangle {
                objectName: "staffChip"
                width: Math.min(staffText.implicitWidth + Ui.w(20), parent.width - Ui.w(200))
                height: Ui.h(32)
                radius: Ui.r(Theme.radiusMd)
                color: Theme.clear
                border.width: row.row.staffMissing ? 2 : 1
                border.color: row.row.staffMissing ? Theme.warning : Theme.controlOutline
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    id: staffText
                    anchors { left: parent.left; leftMargin: Ui.w(10); right: parent.right; rightMargin: Ui.w(10); verticalCenter: parent.verticalCenter }
                    text: Loc.tr3("Staff: ", "服務員：", "服务员：") + "<b>" + row.row.staffName.replace(/&/g, "&amp;").replace(/</g, "&lt;") + "</b>"
                    textFormat: Text.StyledText
                    elide: Text.ElideRight
                    color: Theme.text
                    font: Theme.font("caption", Ui.sx)
                }
                MouseArea { anchors.fill: parent; onClicked: row.pickStaff() }
            }
        }
    }
    Row {
        id: priceColumn
        anchors { right: parent.right; rightMargin: Ui.w(Theme.spaceSm); verticalCenter: parent.verticalCenter }
        spacing: Ui.w(Theme.spaceSm)
        Text {
            objectName: "serviceLinePrice"
            visible: row.row.priceText.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: row.row.priceText
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("bodyStrong", Ui.sx)
        }
        IconActionButton {
            objectName: "removeServiceLine"
            anchors.verticalCenter: parent.verticalCenter
            iconName: "trash"
            onTapped: row.remove()
        }
    }
}
