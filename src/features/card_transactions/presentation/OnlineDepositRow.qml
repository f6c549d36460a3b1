import QtQuick
import QtQuick.Layouts
import Glimmerpad

// One online deposit in the list: when, who, the type badge, the amount, what the card was charged
// (and refunded), the status and the card. The whole row is one tap target.
Rectangle {
    id: row
    property var deposit: ({})
    property bool isSelected: false
    signal tapped()
    objectName: "onlineDepositRow-" + (deposit.id || "")
    implicitHeight: Math.max(Ui.h(48), cells.implicitHeight + 2 * Ui.h(8))
    radius: Ui.r(12)
    color: Theme.raisedFill
    border.width: isSelected ? 1.5 : 1
    border.color: isSelected ? Theme.accent : Theme.border

    // The selection's tint fades in and out; a change of theme shows at once.
    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: Theme.accent
        opacity: row.isSelected ? 0.08 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }

    RowLayout {
        id: cells
        anchors.fill: parent
        anchors.leftMargin: Ui.w(16)
        anchors.rightMargin: Ui.w(16)
        anchors.topMargin: Ui.h(8)
        anchors.bottomMargin: Ui.h(8)
        spacing: Ui.w(Theme.spaceSm)

        KitText {
            textStyle: "captionStrong"
            Layout.fillWidth: true
            Layout.preferredWidth: 7
            text: (row.deposit.day || "") + "\n" + (row.deposit.time || "")
        }
        KitText {
            objectName: "onlineDepositRowCustomer"
            Layout.fillWidth: true
            Layout.preferredWidth: 13
            text: row.deposit.customer || ""
            maximumLineCount: 1
            elide: Text.ElideRight
            color: row.deposit.customerMuted ? Theme.secondaryText : Theme.text
            font: Theme.font(row.deposit.customerMuted ? "bodyMedium" : "bodyStrong", Ui.sx)
        }
        Item {
            Layout.fillWidth: true
            Layout.preferredWidth: 10
            implicitHeight: typeBadge.implicitHeight
            Rectangle {
                id: typeBadge
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(parent.width, typeText.implicitWidth + Ui.w(16))
                implicitHeight: typeText.implicitHeight + Ui.h(6)
                radius: Ui.r(20)
                color: Theme.withAlpha(Theme.accent, 0.10)
                KitText {
                    id: typeText
                    textStyle: "caption"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, typeBadge.width - Ui.w(16))
                    text: Loc.tr3("Booking deposit", "預約定金", "预约定金")
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    color: Theme.accent
                }
            }
        }
        KitText {
            objectName: "onlineDepositRowAmount"
            textStyle: "bodyBold"
            Layout.fillWidth: true
            Layout.preferredWidth: 7
            horizontalAlignment: Text.AlignRight
            text: row.deposit.amount || ""
        }
        Column {
            Layout.fillWidth: true
            Layout.preferredWidth: 7
            KitText {
                objectName: "onlineDepositRowCharged"
                textStyle: "bodyBold"
                width: parent.width
                horizontalAlignment: Text.AlignRight
                text: row.deposit.charged || ""
                color: Theme.secondaryText
            }
            KitText {
                objectName: "onlineDepositRowRefunded"
                textStyle: "caption"
                width: parent.width
                visible: text.length > 0
                horizontalAlignment: Text.AlignRight
                text: row.deposit.refunded || ""
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.secondaryText
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.preferredWidth: 14
            implicitHeight: pill.implicitHeight
            OnlineDepositStatusPill {
                id: pill
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width)
                status: row.deposit.status || ""
                checking: row.deposit.checking === true
                shortForm: true
            }
        }
        KitText {
            Layout.fillWidth: true
            Layout.preferredWidth: 9
            text: row.deposit.card || ""
            maximumLineCount: 1
            elide: Text.ElideRight
            color: Theme.secondaryText
        }
    }
    MouseArea { anchors.fill: parent; onClicked: row.tapped() }
}
