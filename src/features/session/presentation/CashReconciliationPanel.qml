pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The session's cash figures; in close mode also the drawer count, the live variance, the notes (a
// required reason over the threshold) and "Confirm close". A blind count hides the expected figures.
Column {
    id: panel
    objectName: "cashReconciliationPanel"
    required property SessionCloseoutViewModel vm
    spacing: Ui.h(8)

    function toneColor(tone) {
        return tone === "good" ? Theme.success : tone === "bad" ? Theme.danger : Theme.text
    }

    Repeater {
        model: panel.vm.cashRows
        Item {
            id: cashRow
            required property var modelData
            objectName: "cashRow"
            width: panel.width
            height: Ui.h(cashRow.modelData.strong ? 30 : 24)
            KitText {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: cashRow.modelData.label
                color: Theme.mutedText
                textStyle: cashRow.modelData.strong ? "bodyLarge" : "bodyMedium"
            }
            KitText {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: cashRow.modelData.value
                color: panel.toneColor(cashRow.modelData.tone)
                textStyle: cashRow.modelData.strong ? "headingBold" : "bodyLarge"
            }
        }
    }

    Column {
        width: parent.width
        spacing: Ui.h(8)
        visible: panel.vm.closeMode
        Rectangle { width: parent.width; height: 1; color: Theme.divider }
        // Without counting the close-out asks for no cash: it says so, and where counting is turned on.
        KitText {
            objectName: "cashCountOff"
            width: parent.width
            visible: !panel.vm.reconciliationEnabled
            wrapMode: Text.Wrap
            text: Loc.tr3("Cash counting is off, so closing does not ask for the counted cash. Turn on \"Cash reconciliation\" in Settings → General Settings to count the drawer.",
                          "現金點算已關閉，結班時不會要求輸入實點現金。如需點算錢箱，請至「設定 → 一般設定」開啟「現金對帳」。",
                          "现金点算已关闭，结班时不会要求输入实点现金。如需点算钱箱，请到「设置 → 一般设置」开启「现金对账」。")
            color: Theme.mutedText
            textStyle: "bodyMedium"
        }
        Column {
            width: parent.width
            spacing: Ui.h(8)
            visible: panel.vm.reconciliationEnabled
            KitText {
                text: Loc.tr3("Counted cash", "實點現金", "实点现金")
                textStyle: "titleMedium"
            }
            CashDenominationCounter { vm: panel.vm }
            Item {
                width: parent.width
                height: Ui.h(30)
                KitText {
                    anchors.left: parent.left; anchors.verticalCenter: parent.verticalCenter
                    text: Loc.tr3("Total", "合計", "合计")
                    color: Theme.mutedText
                    textStyle: "bodyLarge"
                }
                KitText {
                    objectName: "countedTotal"
                    anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                    text: panel.vm.countedTotalText
                    textStyle: "headingBold"
                }
            }
            Item {
                width: parent.width
                height: Ui.h(30)
                visible: panel.vm.varianceShown
                KitText {
                    anchors.left: parent.left; anchors.verticalCenter: parent.verticalCenter
                    text: Loc.tr3("Variance", "差額", "差额")
                    color: Theme.mutedText
                    textStyle: "bodyLarge"
                }
                KitText {
                    objectName: "liveVariance"
                    anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                    text: panel.vm.varianceText
                    color: panel.vm.varianceTone === "none" ? Theme.mutedText : panel.toneColor(panel.vm.varianceTone)
                    textStyle: "headingBold"
                }
            }
        }
        KitText {
            objectName: "closeNotesLabel"
            text: panel.vm.notesLabel
            color: Theme.mutedText
            textStyle: "bodyMedium"
        }
        TextArea {
            objectName: "closeNotes"
            width: parent.width
            height: Ui.h(64)
            wrapMode: TextEdit.Wrap
            text: panel.vm.notes
            color: Theme.text
            font: Theme.font("bodyMedium", Ui.sx)
            background: Rectangle {
                radius: Ui.r(8)
                color: Theme.inputFill
                border.width: 1
                border.color: Theme.controlOutline
            }
            onTextChanged: if (text !== panel.vm.notes) panel.vm.notes = text
        }
        KitButton {
            objectName: "confirmClose"
            width: parent.width
            filled: true
            enabled: panel.vm.confirmEnabled
            text: Loc.tr3("Confirm close", "確認結班", "确认结班")
            onClicked: panel.vm.confirmClose()
            AppIcon {
                anchors.left: parent.left; anchors.leftMargin: Ui.w(16); anchors.verticalCenter: parent.verticalCenter
                name: "lock"; size: Ui.r(18); color: Theme.onPrimary
            }
        }
    }
}
