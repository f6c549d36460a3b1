pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// Where the customer stands on the tier ladder, and what the membership gives them.
Row {
    id: tab
    required property var view
    spacing: Ui.w(Theme.spaceLg)
    readonly property bool hasBenefits: view.benefits !== undefined && view.benefits.length > 0

    Rectangle {
        objectName: "loyaltyTierCard"
        width: tab.width - (tab.hasBenefits ? Ui.w(326) + tab.spacing : 0)
        height: tierColumn.implicitHeight + Ui.h(40)
        radius: Ui.r(Theme.radiusLg)
        color: Theme.raisedFill
        Column {
            id: tierColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(Theme.space3xl) }
            spacing: Ui.h(Theme.spaceLg)
            Text { text: Loc.tr3("Loyalty Tier", "會員等級", "会员等级"); color: Theme.mutedText; font: Theme.font("captionStrong", Ui.sx) }
            Text { objectName: "loyaltyTierName"; text: tab.view.tierName === undefined ? "" : tab.view.tierName; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("brandName", Ui.sx) }
            Row {
                spacing: Ui.w(Theme.space4xl)
                Text { text: Loc.tr3("Total Spend", "累計消費", "累计消费") + "  " + (tab.view.spend || ""); color: Theme.text; font: Theme.font("bodyCompact", Ui.sx) }
                Text { text: Loc.tr3("Points", "積分", "积分") + "  " + (tab.view.points || ""); color: Theme.text; font: Theme.font("bodyCompact", Ui.sx) }
            }
            Row {
                id: ladder
                width: parent.width
                visible: tab.view.steps !== undefined && tab.view.steps.length > 0
                Repeater {
                    model: tab.view.steps
                    Row {
                        id: tierStep
                        required property var modelData
                        required property int index
                        Column {
                            spacing: Ui.h(Theme.space2xs)
                            width: Ui.w(72)
                            Rectangle {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: Ui.r(tierStep.modelData.current ? 26 : 20); height: width; radius: width / 2
                                color: tierStep.modelData.reached ? (tierStep.modelData.color || Theme.accent) : Theme.clear
                                border.width: 2
                                border.color: tierStep.modelData.color || Theme.accent
                            }
                            Text { width: parent.width; horizontalAlignment: Text.AlignHCenter; elide: Text.ElideRight; text: tierStep.modelData.name; textFormat: Text.PlainText; color: Theme.text; font: Theme.font(tierStep.modelData.current ? "captionBold" : "caption", Ui.sx) }
                            Text { width: parent.width; horizontalAlignment: Text.AlignHCenter; text: tierStep.modelData.mark; color: Theme.mutedText; font: Theme.font("chip", Ui.sx) }
                        }
                        Item {
                            visible: tierStep.index < tab.view.steps.length - 1
                            width: Math.max(0, (ladder.width - tab.view.steps.length * Ui.w(72)) / Math.max(1, tab.view.steps.length - 1))
                            height: Ui.r(20)
                            readonly property bool reached: tierStep.index + 1 < tab.view.steps.length && tab.view.steps[tierStep.index + 1].reached
                            Rectangle { visible: parent.reached; anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: Ui.h(3); color: Theme.accent }
                            Row {
                                visible: !parent.reached
                                anchors.centerIn: parent
                                spacing: Ui.w(Theme.space2xs)
                                Repeater {
                                    model: Math.floor(Math.min(parent.parent.width, Ui.w(60)) / Ui.w(12))
                                    Rectangle { width: Ui.w(8); height: Ui.h(2); color: Theme.mutedText; opacity: 0.35 }
                                }
                            }
                        }
                    }
                }
            }
            Rectangle {
                visible: ladder.visible
                width: parent.width; height: Ui.h(6); radius: height / 2
                color: Theme.divider
                Rectangle { width: parent.width * (tab.view.progress || 0); height: parent.height; radius: parent.radius; color: Theme.accent }
            }
            Text {
                objectName: "loyaltyNextTier"
                visible: text !== ""
                text: tab.view.nextText === undefined ? "" : tab.view.nextText
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
    }

    Rectangle {
        objectName: "membershipBenefitsCard"
        visible: tab.hasBenefits
        width: Ui.w(326)
        height: benefitColumn.implicitHeight + Ui.h(40)
        radius: Ui.r(Theme.radiusLg)
        color: Theme.raisedFill
        Column {
            id: benefitColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(Theme.space3xl) }
            spacing: Ui.h(Theme.spaceXl)
            Text { text: Loc.tr3("Membership Benefits", "會員權益", "会员权益"); color: Theme.text; font: Theme.font("leadBold", Ui.sx) }
            Repeater {
                model: tab.view.benefits
                Row {
                    id: benefitRow
                    required property var modelData
                    objectName: "membershipBenefit-" + benefitRow.modelData.id
                    spacing: Ui.w(Theme.spaceLg)
                    Rectangle {
                        width: Ui.r(36); height: width; radius: Ui.r(Theme.radiusMd)
                        color: Theme.cardSurface
                        Text { anchors.centerIn: parent; text: benefitRow.modelData.id === "earn" ? "★" : "%"; color: Theme.accent; font: Theme.font("leadBold", Ui.sx) }
                    }
                    Column {
                        Text { text: benefitRow.modelData.title; color: Theme.text; font: Theme.font("rowAction", Ui.sx) }
                        Text { text: benefitRow.modelData.subtitle; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                    }
                }
            }
        }
    }
}
