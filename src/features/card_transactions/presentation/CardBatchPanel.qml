import QtQuick
import QtQuick.Layouts
import Glimmerpad

// Beside the list: the selected row. A sale shows its tip section, its void or refund button and
// "Reprint Merchant Copy"; a reversal its summary; nothing selected an empty state.
Rectangle {
    id: panel
    objectName: "cardBatchPanel"
    required property CardTransactionsViewModel vm
    radius: Ui.r(Theme.radius2xl)
    color: Theme.cardSurface
    border.width: 1
    border.color: Theme.cardOutline

    EmptyPanelState {
        objectName: "cardPanelEmpty"
        anchors.centerIn: parent
        width: parent.width - 2 * Ui.w(Theme.spaceLg)
        visible: panel.vm.panelState === "none"
        icon: panel.vm.filtersActive ? "filter-off" : "receipt"
        title: Loc.tr3("No transaction selected", "尚未選擇交易", "尚未选择交易")
        message: panel.vm.filtersActive
                 ? Loc.tr3("Adjust the filters to select a transaction and view its details.",
                           "調整篩選條件即可選擇交易並查看詳情。", "调整筛选条件即可选择交易并查看详情。")
                 : Loc.tr3("Select a transaction after a card sale to add a tip or void it.",
                           "刷卡後選擇一筆交易即可新增小費或作廢。", "刷卡后选择一笔交易即可新增小费或作废。")
    }

    // The panel scrolls where the window is too short for all of it, so no part lies over another.
    Flickable {
        id: panelScroll
        objectName: "cardPanelScroll"
        anchors.fill: parent
        anchors.margins: Ui.r(Theme.spaceLg)
        visible: panel.vm.panelState !== "none"
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, panelColumn.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height

        ColumnLayout {
            id: panelColumn
            width: panelScroll.width
            height: panelScroll.contentHeight
            spacing: Ui.h(Theme.spaceMd)
            KitText {
                objectName: "cardPanelCard"
                Layout.fillWidth: true
                text: panel.vm.selectedCard
                elide: Text.ElideRight
                textStyle: "titleMedium"
            }
            KitText {
                objectName: "cardPanelTotal"
                Layout.fillWidth: true
                text: panel.vm.selectedTotal
                textStyle: "displayMedium"
            }
            // The tip section of a sale: its keypad and Save, or why its tip cannot change.
            Item {
                objectName: "cardTipSectionPlace"
                Layout.fillWidth: true
                Layout.fillHeight: panel.vm.panelState === "sale"
                visible: panel.vm.panelState === "sale"
                implicitHeight: visible ? tipSection.implicitHeight : 0
                Layout.minimumHeight: implicitHeight
                CardTipSection {
                    id: tipSection
                    width: parent.width
                    vm: panel.vm.tipEntry
                }
            }
            // The void or refund button of a sale, and the reversal summary of a reversed row.
            Item {
                objectName: "cardReversalPlace"
                Layout.fillWidth: true
                Layout.fillHeight: panel.vm.panelState === "reversal"
                implicitHeight: panel.vm.panelState === "reversal" ? reversalSummary.implicitHeight
                                                                   : reversalButton.implicitHeight
                CardReversalButton {
                    id: reversalButton
                    width: parent.width
                    visible: panel.vm.panelState === "sale" && vm.state !== "hidden"
                    vm: panel.vm.reversal
                }
                CardReversalSummary {
                    id: reversalSummary
                    width: parent.width
                    visible: panel.vm.panelState === "reversal" && vm.summaryShown
                    vm: panel.vm.reversal
                }
            }
            Rectangle {
                objectName: "reprintMerchantCopy"
                Layout.fillWidth: true
                visible: panel.vm.reprintShown
                enabled: !panel.vm.reprintBusy
                implicitHeight: Ui.h(50)
                radius: Ui.r(Theme.radiusLg)
                opacity: enabled ? 1 : 0.45
                color: Theme.clear
                border.width: 1
                border.color: Theme.controlOutline
                Row {
                    anchors.centerIn: parent
                    spacing: Ui.w(Theme.spaceXs)
                    AppIcon { name: "receipt"; size: Ui.r(18); color: Theme.text; anchors.verticalCenter: parent.verticalCenter }
                    KitText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Loc.tr3("Reprint Merchant Copy", "補印商家聯", "补印商家联")
                        textStyle: "labelStrong"
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: parent.enabled
                    onClicked: panel.vm.reprintMerchantCopy()
                }
            }
        }
    }
}
