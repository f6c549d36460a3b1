pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// Where the customer stands on the tier ladder, and what the membership gives them.
Row {
    id: tab
    required property var view
    spacing: Ui.w(Theme.spaceLg)
    readonly property bool hasBenefits: view.benefits !== undefined && view.benefits.length > 0
    readonly property var steps: view.steps === undefined ? [] : view.steps
    readonly property int current: {
        for (let i = 0; i < steps.length; ++i)
            if (steps[i].current) return i
        return -1
    }
    readonly property color tierInk: view.hasTier ? view.tierForeground : Theme.warning

    // Half of what an edge label of the ladder is wider than its 40-wide slot, so that it stays
    // inside the card: the wider of its name (with the badge when it is the current tier) and its
    // threshold, at most 160.
    function overhang(i, nameWidth, thresholdWidth) {
        if (i < 0 || i >= steps.length) return 0
        const name = nameWidth + (i === current ? Ui.w(16 + 12 + 4) : 0)
        const w = Math.min(Ui.w(160), Math.max(0, Math.max(name, thresholdWidth)))
        return Math.max(0, (w - Ui.w(40)) / 2)
    }
    TextMetrics { id: firstName; font: Theme.font("captionStrong", Ui.sx); text: tab.steps.length > 0 ? tab.steps[0].name : "" }
    TextMetrics { id: firstThreshold; font: Theme.font("chip", Ui.sx); text: tab.steps.length > 0 ? tab.steps[0].threshold : "" }
    TextMetrics { id: lastName; font: Theme.font("captionStrong", Ui.sx); text: tab.steps.length > 0 ? tab.steps[tab.steps.length - 1].name : "" }
    TextMetrics { id: lastThreshold; font: Theme.font("chip", Ui.sx); text: tab.steps.length > 0 ? tab.steps[tab.steps.length - 1].threshold : "" }

    Rectangle {
        objectName: "loyaltyTierCard"
        width: tab.width - (tab.hasBenefits ? Ui.w(326) + tab.spacing : 0)
        height: tierColumn.implicitHeight + Ui.h(40)
        radius: Ui.r(Theme.radiusLg)
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.cardOutline
        Column {
            id: tierColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(Theme.space3xl) }
            spacing: Ui.h(Theme.spaceLg)
            Row {
                spacing: Ui.w(Theme.spaceXs)
                AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "heart"; color: Theme.accent; size: Ui.r(14) }
                Text { anchors.verticalCenter: parent.verticalCenter; text: Loc.tr3("Loyalty Tier", "會員等級", "会员等级"); color: Theme.mutedText; font: Theme.font("captionStrong", Ui.sx) }
            }
            Item {
                width: parent.width
                height: Math.max(Ui.h(40), badge.visible ? badge.height : 0)
                CustomerTierMark {
                    id: headMark
                    visible: tab.view.hasTier === true
                    anchors.verticalCenter: parent.verticalCenter
                    artwork: tab.view.tierArtwork || "other"
                    ink: tab.view.hasTier ? tab.view.tierForeground : Theme.accent
                    fill: tab.view.hasTier ? tab.view.tierBackground : Theme.softAccentFill
                    goldSide: Ui.r(58)
                }
                Text {
                    objectName: "loyaltyTierName"
                    anchors { left: headMark.visible ? headMark.right : parent.left; leftMargin: headMark.visible ? Ui.w(Theme.spaceMd) : 0
                              right: badge.visible ? badge.left : parent.right; rightMargin: Ui.w(Theme.spaceMd); verticalCenter: parent.verticalCenter }
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: tab.view.tierName === undefined ? "" : tab.view.tierName
                    textFormat: Text.PlainText
                    color: tab.view.hasTier ? tab.view.tierForeground : Theme.text
                    font: Theme.font("brandName", Ui.sx)
                }
                Rectangle {
                    id: badge
                    visible: tab.view.showPoints === true
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    width: Ui.w(169); height: badgeColumn.implicitHeight + Ui.h(16)
                    radius: Ui.r(Theme.radiusMd)
                    color: Theme.raisedFill
                    border.width: 1; border.color: Theme.cardOutline
                    Column {
                        id: badgeColumn
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: Ui.w(Theme.spaceMd) }
                        Row {
                            width: parent.width
                            spacing: Ui.w(Theme.space2xs)
                            Text { width: Math.min(implicitWidth, parent.width - Ui.r(16)); elide: Text.ElideRight; text: Loc.tr3("Points Balance", "積分餘額", "积分余额"); color: Theme.mutedText; font: Theme.font("chip", Ui.sx) }
                            AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "info"; color: Theme.mutedText; size: Ui.r(12) }
                        }
                        Item {
                            width: parent.width
                            height: pointsRow.implicitHeight * pointsRow.scale
                            Row {
                                id: pointsRow
                                transformOrigin: Item.Left
                                scale: Math.min(1, parent.width / Math.max(1, implicitWidth))
                                spacing: Ui.w(Theme.space2xs)
                                Text { objectName: "loyaltyPoints"; text: tab.view.points || ""; color: Theme.text; font: Theme.font("rowAction", Ui.sx) }
                                Text { objectName: "loyaltyPointsValue"; anchors.baseline: parent.children[0].baseline; text: tab.view.pointsValue || ""; color: Theme.mutedText; font: Theme.font("chip", Ui.sx) }
                            }
                        }
                    }
                }
            }
            Rectangle {
                objectName: "loyaltyProgress"
                readonly property real fraction: Math.max(0, Math.min(1, tab.view.progress || 0))
                width: parent.width; height: Ui.h(8); radius: height / 2
                color: Theme.accentTrack
                Rectangle { width: parent.width * parent.fraction; height: parent.height; radius: parent.radius; color: tab.tierInk }
            }
            Text {
                objectName: "loyaltyProgressLabel"
                width: parent.width
                elide: Text.ElideRight
                text: tab.view.progressLabel === undefined ? "" : tab.view.progressLabel
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("bodyMedium", Ui.sx)
            }
            Item {
                id: ladder
                objectName: "loyaltyLadder"
                visible: tab.steps.length >= 2
                width: parent.width
                height: visible ? circles.height + labels.height : 0
                readonly property real leftInset: tab.overhang(0, firstName.advanceWidth, firstThreshold.advanceWidth)
                readonly property real rightInset: tab.overhang(tab.steps.length - 1, lastName.advanceWidth, lastThreshold.advanceWidth)
                readonly property real span: Math.max(0, width - leftInset - rightInset)
                readonly property real gap: tab.steps.length > 1 ? Math.max(0, (span - tab.steps.length * Ui.w(40)) / (tab.steps.length - 1)) : 0
                function centreOf(i) { return leftInset + Ui.w(20) + i * (Ui.w(40) + gap) }
                Item {
                    id: circles
                    width: parent.width; height: Ui.h(32)
                    Repeater {
                        model: tab.steps
                        Item {
                            id: connector
                            required property var modelData
                            required property int index
                            visible: index > 0
                            x: index > 0 ? ladder.centreOf(index - 1) + Ui.w(20) : 0
                            width: index > 0 ? Math.max(0, ladder.gap) : 0
                            height: parent.height
                            Rectangle { visible: connector.modelData.solidBefore; anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: Ui.h(2); color: Theme.warning }
                            Row {
                                visible: !connector.modelData.solidBefore
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: Ui.w(4)
                                Repeater {
                                    model: Math.max(0, Math.floor(connector.width / Ui.w(10)))
                                    Rectangle { width: Ui.w(6); height: Ui.h(2); color: Theme.mutedText; opacity: 0.5 }
                                }
                            }
                        }
                    }
                    Repeater {
                        model: tab.steps
                        Item {
                            id: circleSlot
                            required property var modelData
                            required property int index
                            objectName: "ladderCircle-" + index
                            x: ladder.centreOf(index) - Ui.w(20)
                            width: Ui.w(40); height: parent.height
                            opacity: modelData.reached ? 1 : 0.5
                            CustomerTierMark {
                                anchors.centerIn: parent
                                artwork: circleSlot.modelData.artwork
                                ink: circleSlot.modelData.foreground
                                fill: circleSlot.modelData.background
                            }
                        }
                    }
                }
                Item {
                    id: labels
                    anchors.top: circles.bottom
                    anchors.topMargin: Ui.h(Theme.spaceXs)
                    width: parent.width
                    height: Ui.h(40)
                    Repeater {
                        model: tab.steps
                        Column {
                            id: ladderLabel
                            required property var modelData
                            required property int index
                            objectName: "ladderLabel-" + index
                            x: ladder.centreOf(index) - width / 2
                            width: Math.min(Ui.w(160), Math.max(Ui.w(40), implicitWidth))
                            opacity: modelData.reached ? 1 : 0.5
                            spacing: Ui.h(modelData.current ? 3 : 2)
                            CustomerBadge {
                                visible: ladderLabel.modelData.current
                                anchors.horizontalCenter: parent.horizontalCenter
                                label: ladderLabel.modelData.name
                                star: true
                                fill: ladderLabel.modelData.background
                                ink: ladderLabel.modelData.foreground
                            }
                            Text {
                                visible: !ladderLabel.modelData.current
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: Math.min(implicitWidth, Ui.w(160))
                                elide: Text.ElideRight
                                text: ladderLabel.modelData.name
                                textFormat: Text.PlainText
                                color: ladderLabel.modelData.nameInTierColour && !Theme.dark ? ladderLabel.modelData.foreground : Theme.text
                                font: Theme.font("captionStrong", Ui.sx)
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: ladderLabel.modelData.threshold
                                color: ladderLabel.modelData.current && !Theme.dark ? ladderLabel.modelData.foreground : Theme.mutedText
                                font: Theme.font("chip", Ui.sx)
                            }
                        }
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: Theme.divider }
            Column {
                objectName: "loyaltyMemberSince"
                visible: (tab.view.memberSince || "") !== ""
                spacing: Ui.h(Theme.space3xs)
                Text { text: Loc.tr3("Member since", "加入日期", "加入日期"); color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                Text { text: tab.view.memberSince || ""; color: Theme.text; font: Theme.font("bodyStrong", Ui.sx) }
            }
        }
    }

    Rectangle {
        objectName: "membershipBenefitsCard"
        visible: tab.hasBenefits
        width: Ui.w(326)
        height: benefitColumn.implicitHeight + Ui.h(40)
        radius: Ui.r(Theme.radiusLg)
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.cardOutline
        Column {
            id: benefitColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(Theme.space3xl) }
            spacing: Ui.h(10)
            Text { text: Loc.tr3("Membership Benefits", "會員福利", "会员福利"); color: Theme.text; font: Theme.font("leadBold", Ui.sx) }
            Repeater {
                model: tab.view.benefits
                Row {
                    id: benefitRow
                    required property var modelData
                    objectName: "membershipBenefit-" + benefitRow.modelData.id
                    width: parent.width
                    spacing: Ui.w(Theme.spaceLg)
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Ui.r(24); height: width; radius: Ui.r(Theme.radiusSm)
                        color: Theme.softAccentFill
                        AppIcon { anchors.centerIn: parent; name: benefitRow.modelData.id === "earn" ? "star" : "percent"; color: Theme.accent; size: Ui.r(12) }
                    }
                    Column {
                        width: parent.width - Ui.r(24) - parent.spacing
                        Text { width: parent.width; elide: Text.ElideRight; text: benefitRow.modelData.title; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("rowAction", Ui.sx) }
                        Text { width: parent.width; elide: Text.ElideRight; text: benefitRow.modelData.subtitle; textFormat: Text.PlainText; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                    }
                }
            }
        }
    }
}
