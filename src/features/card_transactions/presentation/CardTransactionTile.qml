import QtQuick
import QtQuick.Layouts
import Glimmerpad

// One card journal row: its colour strip, date, type, order number, card, amount, tip, total and
// status. The texts come ready from the list model.
Item {
    id: tile
    required property var model
    required property int index
    signal tapped()
    objectName: "cardTxRow-" + tile.model.rowId
    height: Math.max(Ui.h(48), cells.implicitHeight + Ui.h(12)) + Ui.h(4)

    Rectangle {
        id: box
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: parent.height - Ui.h(4)
        radius: Ui.r(Theme.radiusMd)
        color: tile.model.selected ? Theme.withAlpha(Theme.accent, 0.08) : Theme.surface
        border.width: tile.model.selected ? 1.5 : 1
        border.color: tile.model.selected ? Theme.accent : Theme.divider
        clip: true
        Rectangle {
            width: Ui.w(4)
            height: parent.height
            color: tile.model.selected ? Theme.accent : (tile.model.typeIsSale ? Theme.success : Theme.error)
        }
        RowLayout {
            id: cells
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
            anchors.leftMargin: Ui.w(4) + Ui.w(Theme.spaceMd)
            anchors.rightMargin: Ui.w(Theme.spaceMd)
            spacing: Ui.w(Theme.spaceSm)
            Cell { weight: 9; text: tile.model.date; color: Theme.secondaryText }
            Column {
                Layout.fillWidth: true
                Layout.preferredWidth: 8
                Text {
                    width: parent.width
                    text: tile.model.typeLabel
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: tile.model.typeIsSale ? Theme.success : Theme.error
                    font: Theme.font("bodyBold", Ui.sx)
                }
                Text {
                    objectName: "cardTxReversal"
                    width: parent.width
                    visible: text.length > 0
                    text: tile.model.reversalLabel
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.error
                    font: Theme.font("bodyMedium", Ui.sx)
                }
            }
            Cell { weight: 7; text: tile.model.orderNumber }
            Column {
                Layout.fillWidth: true
                Layout.preferredWidth: 10
                // The brand and last four digits, on two lines where the column is too narrow for
                // one, so that the digits are never cut off.
                Text {
                    objectName: "cardTxCard"
                    width: parent.width
                    text: tile.model.card
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Theme.text
                    font: Theme.font("bodyMedium", Ui.sx)
                }
                Text {
                    width: parent.width
                    visible: text.length > 0
                    text: tile.model.auth
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.mutedText
                    font: Theme.font("bodyMedium", Ui.sx * 0.85)
                }
                Text {
                    width: parent.width
                    visible: text.length > 0
                    text: tile.model.terminal
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.mutedText
                    font: Theme.font("bodyMedium", Ui.sx * 0.85)
                }
            }
            Cell { weight: 8; text: tile.model.amount }
            Cell {
                objectName: "cardTxTip"
                weight: 8
                align: Text.AlignRight
                readonly property bool live: tile.model.liveTip !== undefined && tile.model.liveTip !== null
                text: live ? "$" + tile.model.liveTip : tile.model.tip
                color: live ? Theme.accent : (tile.model.tipMuted ? Theme.secondaryText : Theme.text)
                font: Theme.font(live ? "bodyBold" : "bodyMedium", Ui.sx)
            }
            Cell {
                objectName: "cardTxTotal"
                weight: 9
                align: Text.AlignRight
                // While a tip is keyed: the total it makes.
                readonly property bool live: tile.model.liveTotal !== undefined && tile.model.liveTotal !== null
                text: live ? tile.model.liveTotal : tile.model.total
                color: live ? Theme.accent : Theme.text
                font: Theme.font("bodyBold", Ui.sx)
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredWidth: 11
                implicitHeight: pill.height
                CardStatusPill {
                    id: pill
                    anchors.right: parent.right
                    settled: tile.model.settled
                    label: tile.model.statusText
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: tile.tapped()
        }
    }

    component Cell: Text {
        property real weight: 1
        property int align: Text.AlignLeft
        Layout.fillWidth: true
        Layout.preferredWidth: weight
        horizontalAlignment: align
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        color: Theme.text
        font: Theme.font("bodyMedium", Ui.sx)
    }
}
