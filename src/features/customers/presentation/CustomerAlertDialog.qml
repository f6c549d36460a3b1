pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The alerts shown when a customer is taken: "blacklist" (proceed or cancel), "allergy" (the
// entries as tags) and "notes". `finished(proceed)`: true to go on; a tap outside is false for
// the blacklist warning and closes the others.
KitDialog {
    id: dialog
    objectName: "customerAlertDialog"
    property string kind: "notes"
    property string customerName
    property var allergies: []
    property string notes
    signal finished(bool proceed)
    readonly property color alertRed: Theme.error
    panelWidth: Ui.w(480)
    onDismissed: finished(kind !== "blacklist")

    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        AppIcon {
            name: dialog.kind === "blacklist" ? "block" : (dialog.kind === "allergy" ? "warning" : "note")
            color: dialog.kind === "notes" ? Theme.accent : dialog.alertRed
            size: Ui.r(26)
        }
        Text {
            objectName: "customerAlertTitle"
            Layout.fillWidth: true
            text: dialog.kind === "blacklist" ? Loc.tr3("Blacklisted Customer", "黑名單客戶", "黑名单客户")
                : dialog.kind === "allergy" ? Loc.tr3("Allergy Warning", "過敏警告", "过敏警告")
                : Loc.tr3("Customer Notes", "客戶備註", "客户备注")
            textFormat: Text.PlainText
            color: dialog.kind === "allergy" ? dialog.alertRed : Theme.text
            font: Theme.font("dialogTitle", Ui.sx)
        }
    }
    Text {
        objectName: "customerAlertBody"
        width: parent.width
        visible: dialog.kind !== "allergy"
        text: dialog.kind === "blacklist"
              ? dialog.customerName + Loc.tr3(" is on the blacklist. Are you sure you want to proceed with check-in?",
                                              " 在黑名單中，確定要繼續 Check-in 嗎？", " 在黑名单中，确定要继续 Check-in 吗？")
              : dialog.notes
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
        font: Theme.font("bodyLarge", Ui.sx)
    }
    Text {
        width: parent.width
        visible: dialog.kind === "allergy"
        text: Loc.tr3("This customer has the following allergies:", "此客戶對以下物品過敏：", "此客户对以下物品过敏：")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
        font: Theme.font("bodyLarge", Ui.sx)
    }
    Flow {
        width: parent.width
        visible: dialog.kind === "allergy"
        spacing: Ui.w(Theme.spaceXs)
        Repeater {
            model: dialog.kind === "allergy" ? dialog.allergies : []
            delegate: Rectangle {
                id: allergyTag
                required property string modelData
                objectName: "customerAllergyTag"
                width: tagText.implicitWidth + Ui.w(16)
                height: tagText.implicitHeight + Ui.h(8)
                radius: Ui.r(Theme.radiusSm)
                color: Theme.withAlpha(dialog.alertRed, 0.12)
                Text {
                    id: tagText
                    anchors.centerIn: parent
                    text: allergyTag.modelData
                    textFormat: Text.PlainText
                    color: dialog.alertRed
                    font: Theme.font("bodyBold", Ui.sx)
                }
            }
        }
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        Item { Layout.fillWidth: true }
        KitButton {
            objectName: "customerAlertCancel"
            visible: dialog.kind === "blacklist"
            border.width: 0
            text: Loc.tr3("Cancel", "取消", "取消")
            onClicked: { dialog.answer(false); dialog.finished(false) }
        }
        KitButton {
            objectName: "customerAlertConfirm"
            filled: true
            color: dialog.kind === "notes" ? Theme.accent : dialog.alertRed
            text: dialog.kind === "blacklist" ? Loc.tr3("Proceed Anyway", "仍然繼續", "仍然继续")
                : dialog.kind === "allergy" ? Loc.tr3("Acknowledge", "我已知悉", "我已知悉")
                : Loc.tr3("Got it, Continue", "我知道了，繼續", "我知道了，继续")
            onClicked: { dialog.answer(true); dialog.finished(true) }
        }
    }
}
