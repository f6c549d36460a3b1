import QtQuick
import Glimmerpad

// A service or product card of the catalogue, in the standard or the solid look.
Rectangle {
    id: card
    required property var item
    property bool solid: false
    signal tapped()
    readonly property bool inCart: item.inCart
    readonly property color accentColor: Theme.accent
    readonly property string second: item.kind !== "product" ? item.minutes
                                     : (item.tracked ? item.stockText : item.sku)

    height: solid ? Ui.h(112) : Ui.h(72)
    radius: solid ? Ui.r(8) : Ui.r(12)
    color: solid ? Theme.cardSurface
                 : (inCart ? Theme.withAlpha(Theme.accent, 0.10) : Theme.translucentCardFill)
    border.width: inCart ? (solid ? 2 : 1.5) : 1
    border.color: inCart ? accentColor : Theme.cardOutline
    Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
    scale: tapArea.pressed && !solid ? 0.96 : 1
    Behavior on scale { enabled: Theme.animateChanges; NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

    // Standard look: name and price on one line, minutes, code or stock below.
    Item {
        visible: !card.solid
        anchors.fill: parent
        anchors.leftMargin: Ui.w(12); anchors.rightMargin: Ui.w(12); anchors.topMargin: Ui.h(10)
        KitText {
            anchors.left: parent.left; anchors.right: price.left; anchors.rightMargin: Ui.w(8)
            text: card.item.name; elide: Text.ElideRight
            color: card.inCart ? card.accentColor : Theme.primaryText
            textStyle: "listTitle"
        }
        KitText {
            id: price
            anchors.right: parent.right
            text: card.item.price
            color: card.accentColor; textStyle: "leadBold"
        }
        Rectangle {
            id: secondChip
            visible: card.second.length > 0
            y: Ui.h(30)
            readonly property bool chip: card.item.kind === "product" && card.item.tracked
            readonly property color tone: card.item.stockNegative ? Theme.danger : card.accentColor
            width: secondText.implicitWidth + (chip ? Ui.w(14) : 0); height: Ui.h(22); radius: height / 2
            color: chip ? Theme.withAlpha(tone, 0.12) : Theme.clear
            KitText {
                id: secondText
                anchors.centerIn: parent
                text: card.second
                color: secondChip.chip ? secondChip.tone : Theme.mutedText
                textStyle: secondChip.chip ? "captionStrong" : "caption"
            }
        }
    }

    // Solid look: name, second line, price and the add mark.
    Item {
        visible: card.solid
        anchors.fill: parent
        anchors.margins: Ui.r(12)
        Column {
            width: parent.width
            spacing: Ui.h(7)
            // A long name takes a second line before it gives way.
            KitText {
                width: parent.width
                text: card.item.name
                wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight
                color: Theme.primaryText; textStyle: "labelStrong"
            }
            KitText {
                visible: card.second.length > 0
                text: card.second
                color: card.item.stockNegative ? Theme.danger : Theme.mutedText
                textStyle: "caption"
            }
        }
        KitText {
            anchors.left: parent.left; anchors.bottom: parent.bottom
            text: card.item.price
            color: Theme.primaryText; textStyle: "listTitle"
        }
        Rectangle {
            anchors.right: parent.right; anchors.bottom: parent.bottom
            width: Ui.r(33); height: width; radius: Ui.r(8)
            color: card.accentColor
            KitText {
                anchors.centerIn: parent
                text: card.inCart ? "✓" : "+"
                color: Theme.onPrimary; textStyle: "labelStrong"
            }
        }
    }

    Rectangle {
        objectName: "cartCountBadge"
        visible: card.item.count > 1
        anchors.right: parent.right; anchors.top: parent.top
        anchors.rightMargin: -Ui.r(6); anchors.topMargin: -Ui.r(6)
        width: Math.max(Ui.r(22), badgeText.implicitWidth + Ui.w(8)); height: Ui.r(22); radius: Ui.r(11)
        color: card.accentColor
        border.width: 2; border.color: Theme.cardSurface
        KitText {
            id: badgeText
            anchors.centerIn: parent
            text: "×" + card.item.count
            color: Theme.onPrimary; textStyle: "badgeBold"
        }
    }
    MouseArea { id: tapArea; anchors.fill: parent; onClicked: card.tapped() }
}
