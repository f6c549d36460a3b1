pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The income kept from online booking deposits in the range, with the single entries behind a
// "Details" toggle: read when the details open, let go when they close.
ReportGlassCard {
    id: card
    required property RevenueSectionModel figures
    objectName: "forfeitedDepositCard"
    cornerRadius: 12

    Column {
        id: cardColumn
        width: parent.width
        Item {
            width: parent.width
            height: titleText.implicitHeight + 2 * Ui.h(12)
            Text {
                id: titleText
                anchors.left: parent.left
                anchors.leftMargin: Ui.w(16)
                anchors.verticalCenter: parent.verticalCenter
                text: Loc.tr3("Forfeited deposit income", "保留定金收入", "保留定金收入")
                color: Theme.reportMuted
                font: Theme.font("titleSmall", Ui.sx)
            }
            Text {
                objectName: "forfeitedDepositTotal"
                anchors.right: parent.right
                anchors.rightMargin: Ui.w(16)
                anchors.verticalCenter: parent.verticalCenter
                text: card.figures.forfeitTotal
                textFormat: Text.PlainText
                color: Theme.reportInk
                font: Theme.font("rowAction", Ui.sx)
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.reportHairline }
        Item {
            objectName: "forfeitedDepositDetails"
            width: parent.width
            // The single entries are read by the screen that offers them.
            visible: card.figures.actions
            height: visible ? Ui.h(48) : 0
            Text {
                anchors.left: parent.left
                anchors.leftMargin: Ui.w(16)
                anchors.verticalCenter: parent.verticalCenter
                text: Loc.tr3("Details", "明細", "明细")
                color: Theme.accent
                font: Theme.font("labelStrong", Ui.sx)
            }
            AppIcon {
                anchors.right: parent.right
                anchors.rightMargin: Ui.w(16)
                anchors.verticalCenter: parent.verticalCenter
                name: card.figures.forfeitOpen ? "chevron-up" : "chevron-down"
                size: Ui.r(20)
                color: Theme.accent
            }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: card.figures.toggleForfeitDetails() }
        }
        Item {
            visible: card.figures.forfeitState === "loading"
            width: parent.width
            height: visible ? Ui.r(20) + 2 * Ui.h(16) : 0
            BusyIndicator { anchors.centerIn: parent; width: Ui.r(20); height: Ui.r(20); running: parent.visible }
        }
        ReportErrorState {
            visible: card.figures.forfeitState === "failed"
            compact: true
            height: visible ? implicitHeight : 0
            onRetry: card.figures.retryForfeits()
        }
        Repeater {
            model: card.figures.forfeitRows
            delegate: Column {
                id: entry
                required property var modelData
                required property int index
                objectName: "forfeitedDepositRow-" + index
                width: cardColumn.width
                Rectangle { width: parent.width; height: 1; color: Theme.reportHairline }
                Item {
                    width: parent.width
                    height: lines.implicitHeight + 2 * Ui.h(8)
                    Column {
                        id: lines
                        anchors.left: parent.left
                        anchors.leftMargin: Ui.w(16)
                        anchors.verticalCenter: parent.verticalCenter
                        Text { text: entry.modelData.label; textFormat: Text.PlainText; color: Theme.reportInk; font: Theme.font("labelMedium", Ui.sx) }
                        Text { text: entry.modelData.who; textFormat: Text.PlainText; color: Theme.reportMuted; font: Theme.font("caption", Ui.sx) }
                        Text { text: entry.modelData.when; textFormat: Text.PlainText; color: Theme.reportMuted; font: Theme.font("fineprint", Ui.sx) }
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: Ui.w(16)
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.modelData.amount
                        textFormat: Text.PlainText
                        color: entry.modelData.negative ? Theme.error : Theme.reportInk
                        font: Theme.font("labelStrong", Ui.sx)
                    }
                }
            }
        }
    }
}
