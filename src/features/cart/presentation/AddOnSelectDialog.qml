pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// Ticking the add-ons of one service; a tap outside closes it with nothing chosen.
KitDialog {
    id: dialog
    required property AddOnSelectViewModel vm
    objectName: "addOnSelectDialog"
    title: vm.title
    panelWidth: Ui.w(460)
    onDismissed: vm.dismiss()

    Text {
        objectName: "addOnSelectEmpty"
        visible: dialog.vm.emptyText.length > 0
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: dialog.vm.emptyText
        wrapMode: Text.Wrap
        color: Theme.secondaryText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Flickable {
        visible: dialog.vm.rows.length > 0
        width: parent.width
        height: Math.min(list.implicitHeight, Ui.h(320))
        contentHeight: list.implicitHeight
        clip: true
        Column {
            id: list
            width: parent.width
            spacing: Ui.h(4)
            Repeater {
                model: dialog.vm.rows
                delegate: Rectangle {
                    id: addOnRow
                    required property var modelData
                    required property int index
                    objectName: "addOnRow-" + addOnRow.index
                    width: list.width
                    height: Math.max(Ui.h(48), rowContent.implicitHeight + Ui.h(16))
                    radius: Ui.r(10)
                    color: addOnRow.modelData.ticked ? Theme.softAccentFill : Theme.clear
                    Accessible.role: Accessible.CheckBox
                    Accessible.checked: addOnRow.modelData.ticked
                    Accessible.name: addOnRow.modelData.name
                    Row {
                        id: rowContent
                        anchors.left: parent.left
                        anchors.leftMargin: Ui.w(10)
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: Ui.w(10)
                        AppIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: addOnRow.modelData.ticked ? "check-circle" : "radio-off"
                            size: Ui.r(20)
                            color: addOnRow.modelData.ticked ? Theme.accent : Theme.tertiaryText
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: addOnRow.modelData.name
                            textFormat: Text.PlainText
                            color: Theme.primaryText
                            font: Theme.font(addOnRow.modelData.ticked ? "listTitle" : "bodyLarge", Ui.sx)
                        }
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: Ui.w(10)
                        anchors.verticalCenter: parent.verticalCenter
                        text: addOnRow.modelData.priceText
                        color: Theme.secondaryText
                        font: Theme.font("bodyMedium", Ui.sx)
                    }
                    MouseArea { anchors.fill: parent; onClicked: dialog.vm.toggle(addOnRow.index) }
                }
            }
        }
    }
    KitButton {
        objectName: "addOnSelectMain"
        width: parent.width
        filled: true
        text: dialog.vm.mainLabel
        onClicked: { dialog.vm.confirm(); dialog.answer(true) }
    }
    KitButton {
        objectName: "addOnSelectSkip"
        visible: dialog.vm.showSkip
        anchors.horizontalCenter: parent.horizontalCenter
        text: Loc.tr3("Skip", "略過", "跳过")
        onClicked: { dialog.vm.skip(); dialog.answer(false) }
    }
}
