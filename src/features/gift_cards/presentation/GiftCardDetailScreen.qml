pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// One store gift card: its code, balance and status with the switch, the adjust and purchase
// refund actions, the warning while a card refund of its purchase is unfinished, and its history.
SettingsScaffold {
    id: screen
    objectName: "giftCardDetailScreen"
    required property GiftCardDetailViewModel vm
    title: screen.vm.cardState === "ready" ? screen.vm.code : ""
    backShown: true

    function toneColor(tone) {
        return tone === "success" ? Theme.success : tone === "danger" ? Theme.danger : tone === "accent" ? Theme.accent : Theme.mutedText
    }

    SettingsState {
        objectName: "giftCardDetailState"
        Layout.fillWidth: true
        visible: screen.vm.cardState !== "ready"
        loading: screen.vm.cardState === "loading"
        error: screen.vm.cardState === "error" ? screen.vm.errorText : undefined
        asSliver: true
    }

    SettingsCard {
        objectName: "giftCardHeader"
        Layout.fillWidth: true
        visible: screen.vm.cardState === "ready"
        ColumnLayout {
            width: parent.width
            spacing: Ui.h(Theme.spaceSm)
            RowLayout {
                Layout.fillWidth: true
                spacing: Ui.w(Theme.spaceMd)
                AppIcon { name: "credit-card"; size: Ui.r(22); color: Theme.accent }
                Text {
                    objectName: "giftCardCode"
                    Layout.fillWidth: true
                    text: screen.vm.code
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                    font: Theme.font("titleLarge", Ui.sx)
                }
                Text {
                    objectName: "giftCardCreated"
                    visible: text.length > 0
                    text: screen.vm.createdText
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("caption", Ui.sx)
                }
            }
            Text {
                objectName: "giftCardBalance"
                text: screen.vm.balanceText
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.font("displayMedium", Ui.sx)
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.divider }
            RowLayout {
                Layout.fillWidth: true
                spacing: Ui.w(Theme.spaceSm)
                Rectangle {
                    Layout.preferredWidth: Ui.r(8)
                    Layout.preferredHeight: Ui.r(8)
                    radius: width / 2
                    color: screen.vm.active ? Theme.success : Theme.mutedText
                }
                Text {
                    objectName: "giftCardStatusText"
                    Layout.fillWidth: true
                    text: screen.vm.active ? Loc.tr3("Active", "使用中", "使用中") : Loc.tr3("Inactive", "已停用", "已停用")
                    textFormat: Text.PlainText
                    color: screen.vm.active ? Theme.success : Theme.mutedText
                    font: Theme.font("labelStrong", Ui.sx)
                }
                BusyIndicator {
                    visible: screen.vm.toggling
                    running: visible
                    Layout.preferredWidth: Ui.r(24)
                    Layout.preferredHeight: Ui.r(24)
                }
                AppIcon {
                    visible: !screen.vm.toggling && screen.vm.locked
                    name: "clock"
                    size: Ui.r(18)
                    color: Theme.mutedText
                }
                KitSwitch {
                    objectName: "giftCardActiveSwitch"
                    visible: !screen.vm.toggling
                    enabled: !screen.vm.locked
                    checked: screen.vm.active
                    onToggled: value => screen.vm.toggleActive(value)
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        visible: screen.vm.cardState === "ready"
        spacing: Ui.w(Theme.spaceMd)
        KitButton {
            objectName: "giftCardAdjust"
            Layout.fillWidth: true
            enabled: !screen.vm.locked
            text: Loc.tr3("Adjust balance", "調整餘額", "调整余额")
            onClicked: screen.vm.adjust()
        }
        KitButton {
            objectName: "giftCardRefund"
            Layout.fillWidth: true
            filled: true
            danger: true
            enabled: screen.vm.refundEnabled
            text: screen.vm.refunded ? Loc.tr3("Already refunded", "已退款", "已退款")
                                     : Loc.tr3("Refund purchase", "退還購買", "退还购买")
            onClicked: screen.vm.refund()
        }
    }
    KitButton {
        objectName: "giftCardFinishPayout"
        Layout.fillWidth: true
        visible: screen.vm.cardState === "ready" && screen.vm.finishShown
        danger: true
        enabled: !screen.vm.busy
        text: Loc.tr3("Finish pending refund", "完成待處理的退款", "完成待处理的退款")
        onClicked: screen.vm.finishPayout()
    }
    Text {
        objectName: "giftCardWarning"
        Layout.fillWidth: true
        visible: screen.vm.cardState === "ready" && text.length > 0
        text: screen.vm.warningText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.warning
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Repeater {
        model: screen.vm.cardState === "ready" && screen.vm.holdNoteShown ? [screen.vm.holdNote] : []
        delegate: CardReversalHoldNote {
            required property var modelData
            Layout.fillWidth: true
            vm: modelData
        }
    }

    SettingsSectionHeader {
        Layout.fillWidth: true
        visible: screen.vm.cardState === "ready"
        title: Loc.tr3("History", "紀錄", "记录")
        iconName: "clock"
    }
    SettingsState {
        objectName: "giftCardLedgerState"
        Layout.fillWidth: true
        visible: screen.vm.cardState === "ready" && screen.vm.ledgerState !== "rows"
        loading: screen.vm.ledgerState === "loading"
        error: screen.vm.ledgerState === "error" ? screen.vm.ledgerErrorText : undefined
        iconName: "receipt"
        title: Loc.tr3("No transaction history yet.", "尚無交易紀錄。", "尚无交易记录。")
    }
    Repeater {
        objectName: "giftCardLedger"
        model: screen.vm.cardState === "ready" && screen.vm.ledgerState === "rows" ? screen.vm.ledgerRows : []
        delegate: SettingsCard {
            id: txn
            required property var modelData
            required property int index
            objectName: "giftCardTxn_" + index
            Layout.fillWidth: true
            RowLayout {
                width: parent.width
                spacing: Ui.w(Theme.spaceMd)
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: Ui.r(36)
                    Layout.preferredHeight: Ui.r(36)
                    radius: width / 2
                    color: Theme.withAlpha(screen.toneColor(txn.modelData.tone), 0.14)
                    AppIcon {
                        anchors.centerIn: parent
                        name: txn.modelData.icon
                        size: Ui.r(18)
                        color: screen.toneColor(txn.modelData.tone)
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: Ui.h(2)
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            Layout.fillWidth: true
                            text: txn.modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.text
                            font: Theme.font("titleMedium", Ui.sx)
                        }
                        Text {
                            objectName: "giftCardTxnAmount_" + txn.index
                            text: txn.modelData.amountText
                            textFormat: Text.PlainText
                            color: txn.modelData.positive ? Theme.success : Theme.danger
                            font: Theme.font("titleSmall", Ui.sx)
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            Layout.fillWidth: true
                            text: txn.modelData.balanceText + (txn.modelData.ticketText.length > 0 ? "  " + txn.modelData.ticketText : "")
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.mutedText
                            font: Theme.font("caption", Ui.sx)
                        }
                        Text {
                            text: txn.modelData.timeText
                            textFormat: Text.PlainText
                            color: Theme.mutedText
                            font: Theme.font("caption", Ui.sx)
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: txn.modelData.reason
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: Theme.mutedText
                        font: Theme.font("bodyMediumItalic", Ui.sx)
                    }
                    Text {
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: txn.modelData.promoText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: Theme.accent
                        font: Theme.font("caption", Ui.sx)
                    }
                }
            }
        }
    }
}
