import QtQuick
import QtQuick.Controls
import Glimmerpad

// The three-dot menu of a sale line: "remove" always, "redeem_voucher" when the caller offers it.
Item {
    id: menuButton
    objectName: "lineOverflowMenu"
    property real iconSize: 18
    property string removeLabel
    property bool offersRedeem: false
    property string redeemLabel
    property bool redeemEnabled: true
    property string redeemHint
    signal removeChosen()
    signal redeemChosen()
    implicitWidth: Ui.r(iconSize)
    implicitHeight: Ui.r(iconSize)
    ToolTip.visible: area.containsMouse && !menu.visible
    ToolTip.text: removeLabel

    AppIcon { anchors.centerIn: parent; name: "more-vert"; color: Theme.mutedText; size: Ui.r(menuButton.iconSize); strokeWidth: 3 }
    MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; onClicked: menu.open() }

    function choose(value) {
        menu.close()
        if (value === "remove") {
            AppHaptics.mediumImpact()
            removeChosen()
        } else if (value === "redeem_voucher") {
            AppHaptics.selectionClick()
            redeemChosen()
        }
    }

    Popup {
        id: menu
        objectName: "lineOverflowMenuPopup"
        y: menuButton.height
        x: menuButton.width - width
        padding: Ui.r(Theme.spaceXs)
        background: Rectangle { radius: Ui.r(Theme.radiusLg); color: Theme.cardSurface; border.width: 1; border.color: Theme.cardOutline }
        contentItem: Column {
            Item {
                objectName: "lineOverflowRedeem"
                visible: menuButton.offersRedeem
                enabled: menuButton.redeemEnabled
                width: Math.max(redeemRow.implicitWidth, hint.visible ? Math.min(hint.implicitWidth, Ui.w(240)) : 0) + Ui.w(24)
                height: Math.max(Ui.h(48), redeemColumn.implicitHeight + Ui.h(8))
                Column {
                    id: redeemColumn
                    anchors.left: parent.left
                    anchors.leftMargin: Ui.w(Theme.spaceLg)
                    anchors.verticalCenter: parent.verticalCenter
                    Row {
                        id: redeemRow
                        spacing: Ui.w(Theme.spaceSm)
                        AppIcon { name: "ticket"; color: menuButton.redeemEnabled ? Theme.accent : Theme.mutedText; size: Ui.r(18) }
                        Text {
                            text: menuButton.redeemLabel
                            textFormat: Text.PlainText
                            color: menuButton.redeemEnabled ? Theme.accent : Theme.mutedText
                            font: Theme.font("bodyLarge", Ui.sx)
                        }
                    }
                    Text {
                        id: hint
                        objectName: "lineOverflowRedeemHint"
                        visible: !menuButton.redeemEnabled && menuButton.redeemHint.length > 0
                        width: Math.min(implicitWidth, Ui.w(240))
                        text: menuButton.redeemHint
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.mutedText
                        font: Theme.font("chip", Ui.sx)
                    }
                }
                MouseArea { anchors.fill: parent; enabled: parent.enabled; onClicked: menuButton.choose("redeem_voucher") }
            }
            Item {
                objectName: "lineOverflowRemove"
                width: removeRow.implicitWidth + Ui.w(24)
                height: Ui.h(48)
                Row {
                    id: removeRow
                    anchors.left: parent.left
                    anchors.leftMargin: Ui.w(Theme.spaceLg)
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Ui.w(Theme.spaceSm)
                    AppIcon { name: "trash"; color: Theme.danger; size: Ui.r(18) }
                    Text {
                        text: menuButton.removeLabel
                        textFormat: Text.PlainText
                        color: Theme.danger
                        font: Theme.font("bodyLarge", Ui.sx)
                    }
                }
                MouseArea { anchors.fill: parent; onClicked: menuButton.choose("remove") }
            }
        }
    }
}
