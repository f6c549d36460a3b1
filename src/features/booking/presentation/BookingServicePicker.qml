pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The service picker of the booking form: category tabs, a search, ticked rows, and the limit of
// services the person may still get. Answers true with the ticks kept in its view-model.
KitDialog {
    id: dialog
    objectName: "bookingServicePicker"
    required property BookingServicePickerViewModel vm
    title: Loc.tr3("Add Service", "新增服務", "新增服务")
    panelWidth: Ui.w(720)

    Flow {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        visible: dialog.vm.status === 1
        Repeater {
            model: dialog.vm.tabs
            delegate: Rectangle {
                id: entry6
                required property var modelData
                objectName: "pickerCategoryTab"
                width: tabText.implicitWidth + Ui.w(24)
                height: Ui.h(40)
                radius: height / 2
                color: entry6.modelData.selected ? Theme.softAccentFill : Theme.clear
                border.width: 1
                border.color: entry6.modelData.selected ? Theme.accent : Theme.controlOutline
                Text {
                    id: tabText
                    anchors.centerIn: parent
                    text: entry6.modelData.label
                    textFormat: Text.PlainText
                    color: entry6.modelData.selected ? Theme.accent : Theme.text
                    font: Theme.font("chip", Ui.sx)
                }
                MouseArea { anchors.fill: parent; onClicked: dialog.vm.selectCategory(entry6.modelData.categoryId) }
            }
        }
    }
    GlassTextField {
        objectName: "pickerSearch"
        visible: dialog.vm.status === 1
        width: parent.width
        hintText: Loc.tr3("Search services...", "搜尋服務...", "搜寻服务...")
        onEdited: text => dialog.vm.query = text
    }
    BusyIndicator {
        visible: dialog.vm.status === 0
        running: visible
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Text {
        visible: dialog.vm.status === 2
        text: Loc.tr3("Couldn't load services. Please try again.", "無法載入服務項目，請再試一次。", "无法载入服务项目，请再试一次。")
        textFormat: Text.PlainText
        color: Theme.error
        font: Theme.font("bodyMedium", Ui.sx)
    }
    ListView {
        objectName: "pickerList"
        visible: dialog.vm.status === 1
        width: parent.width
        height: Ui.h(300)
        clip: true
        spacing: Ui.h(Theme.space2xs)
        model: dialog.vm.rows
        delegate: Rectangle {
            id: entry7
            required property var modelData
            objectName: "pickerRow-" + entry7.modelData.id
            width: ListView.view.width
            height: Ui.h(52)
            radius: Ui.r(Theme.radiusMd)
            opacity: entry7.modelData.dimmed ? 0.45 : 1
            color: entry7.modelData.selected ? Theme.softAccentFill : Theme.clear
            Rectangle {
                id: box
                x: Ui.w(Theme.spaceMd); anchors.verticalCenter: parent.verticalCenter
                width: Ui.r(20); height: width; radius: Ui.r(Theme.radiusXs)
                color: entry7.modelData.selected ? Theme.accent : Theme.clear
                border.width: 1.5
                border.color: entry7.modelData.selected ? Theme.accent : Theme.controlOutline
                AppIcon { anchors.centerIn: parent; visible: entry7.modelData.selected; name: "check"; size: Ui.r(14); color: Theme.onPrimary }
            }
            Column {
                anchors { left: box.right; leftMargin: Ui.w(Theme.spaceMd); right: price.left; verticalCenter: parent.verticalCenter }
                Text { width: parent.width; text: entry7.modelData.name; textFormat: Text.PlainText; elide: Text.ElideRight; color: Theme.text; font: Theme.font("bodyMedium", Ui.sx) }
                Text { text: entry7.modelData.minutes; textFormat: Text.PlainText; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
            }
            Text {
                id: price
                anchors { right: parent.right; rightMargin: Ui.w(Theme.spaceMd); verticalCenter: parent.verticalCenter }
                text: entry7.modelData.price
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.font("bodyStrong", Ui.sx)
            }
            MouseArea { anchors.fill: parent; onClicked: dialog.vm.toggle(entry7.modelData.id) }
        }
    }
    Text {
        visible: dialog.vm.status === 1 && dialog.vm.rows.length === 0
        text: Loc.tr3("No services match your search", "找不到符合的服務", "找不到符合的服务")
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Text {
        objectName: "addServicePickerRemaining"
        visible: dialog.vm.hasLimit
        width: parent.width
        wrapMode: Text.Wrap
        text: dialog.vm.remainingText
        textFormat: Text.PlainText
        color: dialog.vm.full ? Theme.warning : Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }
    Item {
        width: parent.width
        height: Ui.h(52)
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.vm.summaryText
            textFormat: Text.PlainText
            color: Theme.mutedText
            font: Theme.font("captionStrong", Ui.sx)
        }
        KitButton {
            objectName: "addServicePickerConfirmButton"
            anchors.right: parent.right
            filled: true
            enabled: dialog.vm.canConfirm
            opacity: enabled ? 1 : 0.5
            text: Loc.tr3("Add Service", "新增服務", "新增服务")
            onClicked: dialog.answer(true)
        }
    }
}
