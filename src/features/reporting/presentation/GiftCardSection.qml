pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The range's gift cards: issued, redeemed, adjusted and the transactions, how purchase refunds and
// promotion claw-backs were booked, the outstanding balance and active cards, the most active
// cards and, when there were any, the online e-gift figures. Printed and exported as CSV.
ReportSummaryFrame {
    id: section
    title: Loc.tr3("Gift Cards", "禮卡", "礼卡")
    icon: "credit-card"
    headerName: "giftCardHeader"
    readonly property var view: figures.view

    component Label: Text {
        textFormat: Text.PlainText
        color: Theme.reportMuted
        font: Theme.font("reportTileLabel", Ui.sx)
    }
    component Note: Row {
        id: noteRow
        property string text
        width: parent ? parent.width : 0
        spacing: Ui.w(8)
        AppIcon { name: "info"; size: Ui.r(14); color: Theme.withAlpha(Theme.accent, 0.7) }
        Text {
            width: noteRow.width - Ui.r(14) - Ui.w(8)
            text: noteRow.text
            wrapMode: Text.Wrap
            color: Theme.reportMuted
            font: Theme.font("fineprint", Ui.sx)
        }
    }
    component Line: Item {
        id: line
        property string label
        property string amount
        property string amountName
        width: parent ? parent.width : 0
        height: Math.max(lineLabel.implicitHeight, lineAmount.implicitHeight) + Ui.h(8)
        Text { id: lineLabel; anchors.left: parent.left; anchors.verticalCenter: parent.verticalCenter; text: line.label; textFormat: Text.PlainText; color: Theme.reportMuted; font: Theme.font("inputLabel", Ui.sx) }
        Text { id: lineAmount; objectName: line.amountName; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; text: line.amount; textFormat: Text.PlainText; color: Theme.reportInk; font: Theme.font("bodyStrong", Ui.sx) }
    }

    Column {
        width: section.width
        spacing: Ui.h(8)
        Label { text: Loc.tr3("Period Activity", "期間活動", "期间活动") }
        KpiTileGrid { tiles: section.view.tiles || []; tileColumns: 4 }
        Rectangle {
            objectName: "giftCardRefundSplit"
            visible: (section.view.refundSplit || []).length > 0
            width: parent.width
            height: visible ? splitColumn.implicitHeight + 2 * Ui.h(8) : 0
            radius: Ui.r(8)
            color: Theme.withAlpha(Theme.accent, 0.04)
            Column {
                id: splitColumn
                x: Ui.w(12)
                y: Ui.h(8)
                width: parent.width - 2 * Ui.w(12)
                Repeater {
                    model: section.view.refundSplit || []
                    delegate: Line { required property var modelData; label: modelData.label; amount: modelData.amount }
                }
                Note {
                    text: Loc.tr3("Refunded purchase money is counted in Adjust. The Promo Bonus that came with it is taken back out of Issued. Outstanding drops by both.",
                                  "退回的購卡金額算在「調整」；隨卡附贈的促銷贈送金額從「發出」扣回。未清償餘額兩者都會扣除。",
                                  "退回的购卡金额算在「调整」；随卡附赠的促销赠送金额从「发出」扣回。未清偿余额两者都会扣除。")
                }
            }
        }
        Item { width: 1; height: Ui.h(8) }
        Label { text: Loc.tr3("Outstanding", "未清償", "未清偿") }
        Row {
            id: outstandingRow
            width: parent.width
            spacing: Ui.w(16)
            Repeater {
                model: [{ "label": Loc.tr3("Outstanding", "未清償", "未清偿"), "value": section.view.outstanding || "", "icon": "money" },
                        { "label": Loc.tr3("Active Cards", "有效卡數", "有效卡数"), "value": section.view.activeCards || "", "icon": "credit-card" }]
                delegate: ReportGlassCard {
                    id: outstandingTile
                    required property var modelData
                    width: (outstandingRow.width - Ui.w(16)) / 2
                    inset: Ui.w(16)
                    Row {
                        spacing: Ui.w(8)
                        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: outstandingTile.modelData.icon; size: Ui.r(18); color: Theme.accent }
                        Column {
                            Text { text: outstandingTile.modelData.value; textFormat: Text.PlainText; color: Theme.reportInk; font: Theme.font("bodyCompactBold", Ui.sx) }
                            Text { text: outstandingTile.modelData.label; textFormat: Text.PlainText; color: Theme.reportMuted; font: Theme.font("caption", Ui.sx) }
                        }
                    }
                }
            }
        }
        Item { width: 1; height: Ui.h(8) }
        Label { text: Loc.tr3("Top Active Cards", "最活躍卡", "最活跃卡") }
        ReportEmptyState { visible: (section.view.topCards || []).length === 0; width: parent.width }
        ReportGlassCard {
            id: topCard
            visible: (section.view.topCards || []).length > 0
            width: parent.width
            readonly property var flex: [3, 2, 2, 2]
            readonly property real unit: (width - Ui.w(32)) / 9
            function columnX(i) { let x = Ui.w(16); for (let k = 0; k < i; ++k) x += flex[k] * unit; return x }
            Column {
                width: topCard.width
                Item {
                    id: cardsHeader
                    width: parent.width
                    height: Ui.h(36)
                    Repeater {
                        model: [{ "t": Loc.tr3("Code", "卡號", "卡号"), "a": Text.AlignLeft }, { "t": Loc.tr3("Balance", "餘額", "余额"), "a": Text.AlignRight },
                                { "t": Loc.tr3("Txns", "交易數", "交易数"), "a": Text.AlignHCenter }, { "t": Loc.tr3("Δ Net", "Δ 淨變動", "Δ 净变动"), "a": Text.AlignRight }]
                        delegate: Text {
                            required property var modelData
                            required property int index
                            x: topCard.columnX(index)
                            width: topCard.flex[index] * topCard.unit
                            anchors.verticalCenter: cardsHeader.verticalCenter
                            horizontalAlignment: modelData.a
                            text: String(modelData.t).toUpperCase()
                            color: Theme.reportMuted
                            font: Theme.font("reportTileLabel", Ui.sx)
                        }
                    }
                }
                Rectangle { width: parent.width; height: 1; color: Theme.reportHairline }
                Repeater {
                    model: section.view.topCards || []
                    delegate: Item {
                        id: cardRow
                        required property var modelData
                        required property int index
                        objectName: "giftCardRow-" + index
                        width: topCard.width
                        height: Ui.h(42)
                        Row {
                            x: topCard.columnX(0)
                            width: topCard.flex[0] * topCard.unit
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: Ui.w(6)
                            Text { id: code; width: Math.min(implicitWidth, parent.width - (inactive.visible ? inactive.width + Ui.w(6) : 0)); text: cardRow.modelData.code; textFormat: Text.PlainText; elide: Text.ElideRight; color: Theme.reportInk; font: Theme.font("inputLabel", Ui.sx) }
                            Rectangle {
                                id: inactive
                                visible: !cardRow.modelData.active
                                anchors.verticalCenter: parent.verticalCenter
                                width: inactiveText.implicitWidth + Ui.w(8)
                                height: inactiveText.implicitHeight + Ui.h(2)
                                radius: height / 2
                                color: Theme.withAlpha(Theme.reportMuted, 0.14)
                                Text { id: inactiveText; anchors.centerIn: parent; text: Loc.tr3("Inactive", "已停用", "已停用"); color: Theme.reportMuted; font: Theme.font("badgeBold", Ui.sx) }
                            }
                        }
                        Text { x: topCard.columnX(1); width: topCard.flex[1] * topCard.unit; anchors.verticalCenter: parent.verticalCenter; horizontalAlignment: Text.AlignRight; text: cardRow.modelData.balance; textFormat: Text.PlainText; color: Theme.reportInk; font: Theme.font("bodyStrong", Ui.sx) }
                        Text { x: topCard.columnX(2); width: topCard.flex[2] * topCard.unit; anchors.verticalCenter: parent.verticalCenter; horizontalAlignment: Text.AlignHCenter; text: cardRow.modelData.txns; textFormat: Text.PlainText; color: Theme.reportBody; font: Theme.font("inputLabel", Ui.sx) }
                        Text {
                            x: topCard.columnX(3); width: topCard.flex[3] * topCard.unit; anchors.verticalCenter: parent.verticalCenter; horizontalAlignment: Text.AlignRight
                            text: cardRow.modelData.net; textFormat: Text.PlainText
                            color: cardRow.modelData.tone === "positive" ? Theme.reportPositive : cardRow.modelData.tone === "negative" ? Theme.error : Theme.reportMuted
                            font: Theme.font("bodyStrong", Ui.sx)
                        }
                        Rectangle { visible: cardRow.index < (section.view.topCards || []).length - 1; anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.reportHairline }
                    }
                }
            }
        }
        Column {
            objectName: "egiftBlock"
            visible: (section.view.egift || []).length > 0
            width: parent.width
            spacing: Ui.h(8)
            topPadding: Ui.h(8)
            Label { text: Loc.tr3("E-Gift", "電子禮品卡", "电子礼品卡").toUpperCase() }
            ReportGlassCard {
                width: parent.width
                inset: Ui.w(16)
                Column {
                    width: parent.width
                    Repeater {
                        model: section.view.egift || []
                        delegate: Line { required property var modelData; label: modelData.label; amount: modelData.amount; amountName: modelData.key }
                    }
                    Note {
                        text: Loc.tr3("Online e-gift cards. Not part of the gift card figures above. Returns count on the day they were made, by where they stand now; cash counts on the day it left the drawer.",
                                      "線上電子禮品卡，不計入上方禮品卡數字。退回依發生日期、按目前狀態計算；改付現金依現金付出的日期計算。",
                                      "线上电子礼品卡，不计入上方礼品卡数字。退回依发生日期、按目前状态计算；改付现金依现金付出的日期计算。")
                    }
                }
            }
        }
    }
}
