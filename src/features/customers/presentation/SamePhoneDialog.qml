pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// Customers who already have the phone: take one of them, or go on with a different person.
KitDialog {
    id: dialog
    objectName: "samePhoneDialog"
    required property SamePhoneDialogModel vm
    title: vm.title
    panelWidth: Ui.w(480)
    onDismissed: vm.cancel()
    Connections {
        target: dialog.vm
        function onFinished(value) { dialog.answer(value) }
    }

    Text {
        width: parent.width
        text: dialog.vm.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    ListView {
        width: parent.width
        height: Math.min(contentHeight, Ui.h(320))
        clip: true
        interactive: contentHeight > height
        model: dialog.vm.rows
        spacing: Ui.h(Theme.space2xs)
        delegate: Rectangle {
            id: sameRow
            required property var modelData
            objectName: "same-phone-customer-" + sameRow.modelData.customerId
            width: ListView.view.width
            height: Math.max(Ui.h(48), rowText.implicitHeight + Ui.h(12))
            radius: Ui.r(Theme.radiusMd)
            color: rowArea.containsMouse && dialog.vm.canPickExisting ? Theme.softAccentFill : Theme.clear
            opacity: dialog.vm.canPickExisting ? 1 : 0.5
            Column {
                id: rowText
                anchors.left: parent.left
                anchors.leftMargin: Ui.w(Theme.spaceMd)
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    width: parent.width
                    text: sameRow.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                    font: Theme.font("bodyLarge", Ui.sx)
                }
                Text {
                    width: parent.width
                    visible: sameRow.modelData.detail.length > 0
                    text: sameRow.modelData.detail
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.mutedText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
            }
            MouseArea {
                id: rowArea
                anchors.fill: parent
                hoverEnabled: true
                enabled: dialog.vm.canPickExisting
                onClicked: dialog.vm.pickExisting(sameRow.modelData.customerId)
            }
        }
    }
    DialogActionsRow {
        secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
        secondaryName: "samePhoneCancel"
        primaryLabel: dialog.vm.continueLabel
        primaryName: "same-phone-different-person"
        onSecondaryClicked: dialog.vm.cancel()
        onPrimaryClicked: dialog.vm.differentPerson()
    }
}
