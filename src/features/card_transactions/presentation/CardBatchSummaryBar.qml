import QtQuick
import QtQuick.Layouts
import Glimmerpad

// Above the list: the money total of the open batch (or of the History range), the counts of the
// listed rows, the open rows of other terminals, "Replaced terminal" and "Settle Batch".
Rectangle {
    id: bar
    objectName: "cardBatchSummaryBar"
    required property CardTransactionsViewModel vm
    implicitHeight: Ui.h(bar.vm.barHeight) * 0.6
    radius: Ui.r(Theme.radius2xl)
    color: Theme.cardSurface
    border.width: 1
    border.color: Theme.cardOutline

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Ui.w(Theme.space2xl)
        anchors.rightMargin: Ui.w(Theme.space2xl)
        spacing: Ui.w(Theme.spaceLg)

        ColumnLayout {
            Layout.fillWidth: true
            spacing: Ui.h(Theme.spaceXs)
            Text {
                text: Loc.tr3("Card Transactions", "信用卡交易", "信用卡交易")
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("labelStrong", Ui.sx)
            }
            // Loading: two placeholder bars.
            Row {
                visible: bar.vm.barState === "loading"
                spacing: Ui.w(Theme.spaceMd)
                Skeleton { width: Ui.w(90); height: Ui.h(24); radius: Ui.r(6) }
                Skeleton { width: Ui.w(160); height: Ui.h(24); radius: Ui.r(6) }
            }
            Text {
                objectName: "cardBarFailed"
                visible: bar.vm.barState === "failed"
                text: Loc.tr3("Couldn't load card transactions", "無法載入信用卡交易", "无法载入信用卡交易")
                textFormat: Text.PlainText
                color: Theme.danger
                font: Theme.font("bodyLarge", Ui.sx)
            }
            RowLayout {
                visible: bar.vm.barState === "data"
                spacing: Ui.w(Theme.spaceMd)
                Text {
                    objectName: "cardBarAmount"
                    text: bar.vm.barAmount
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("displayMedium", Ui.sx)
                }
                Text {
                    objectName: "cardBarLabel"
                    Layout.alignment: Qt.AlignBottom
                    text: bar.vm.barLabel
                    textFormat: Text.PlainText
                    color: Theme.secondaryText
                    font: Theme.font("bodyLarge", Ui.sx)
                }
            }
            Text {
                objectName: "cardBarCounts"
                Layout.fillWidth: true
                visible: bar.vm.barState === "data"
                text: bar.vm.barCounts
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.secondaryText
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
        KitButton {
            objectName: "replacedTerminal"
            visible: bar.vm.replacedTerminalShown
            text: Loc.tr3("Replaced terminal", "已更換的刷卡機", "已更换的刷卡机")
            onClicked: bar.vm.settleOtherTerminal()
        }
        Rectangle {
            objectName: "settleBatch"
            visible: bar.vm.settleShown
            enabled: bar.vm.settleEnabled
            implicitWidth: settleText.implicitWidth + Ui.w(40)
            implicitHeight: Ui.h(52)
            radius: Ui.r(Theme.radiusLg)
            opacity: enabled ? 1 : 0.45
            color: Theme.accent
            Text {
                id: settleText
                anchors.centerIn: parent
                text: Loc.tr3("Settle Batch", "結算批次", "结算批次")
                textFormat: Text.PlainText
                color: Theme.onPrimary
                font: Theme.font("filledButton", Ui.sx)
            }
            MouseArea {
                anchors.fill: parent
                enabled: parent.enabled
                onClicked: bar.vm.settleBatch()
            }
        }
    }
}
