pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// Every package the customer owns, one row each with its use, caps, expiry and state; a row opens
// to its ledger. Under it the customer's store credit with its manage button.
Column {
    id: tab
    required property var view
    // The rows, one map each ("row"), kept row by row.
    required property KeyedRowsModel rowsModel
    signal book(var packageId)
    signal togglePackage(var packageId)
    signal packageAction(var packageId, string chip)
    signal manageCredit()
    signal viewAllUsage()
    spacing: Ui.h(16)

    Rectangle {
        objectName: "activePackagesCard"
        visible: tab.rowsModel.count > 0
        width: parent.width
        height: visible ? packagesColumn.implicitHeight + Ui.h(24) : 0
        radius: Ui.r(10)
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.cardOutline
        Column {
            id: packagesColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(12) }
            spacing: Ui.h(8)
            Item {
                width: parent.width; height: Ui.h(20)
                Text { anchors.verticalCenter: parent.verticalCenter; text: Loc.tr3("Active Packages", "有效套餐", "有效套餐"); color: Theme.text; font: Theme.font("bodyStrong", Ui.sx) }
                Item {
                    objectName: "packagesViewAllUsage"
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    width: usageLink.implicitWidth; height: Ui.h(16)
                    Accessible.role: Accessible.Button
                    Accessible.name: usageLink.text
                    Text { id: usageLink; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; text: Loc.tr3("View all usage →", "查看全部使用紀錄 →", "查看全部使用纪录 →"); color: Theme.accent; font: Theme.font("captionStrong", Ui.sx) }
                    MouseArea { anchors.fill: parent; anchors.topMargin: -Ui.h(16); anchors.bottomMargin: -Ui.h(16); onClicked: tab.viewAllUsage() }
                }
            }
            Repeater {
                model: tab.rowsModel
                Rectangle {
                    id: packageRow
                    required property var row
                    readonly property var modelData: row
                    objectName: "packageRow-" + modelData.id
                    width: packagesColumn.width
                    height: rowColumn.implicitHeight + Ui.h(20)
                    radius: Ui.r(Theme.radiusSm)
                    color: Theme.raisedFill
                    Column {
                        id: rowColumn
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(10) }
                        spacing: Ui.h(Theme.spaceXs)
                        Item {
                            width: parent.width
                            height: Math.max(rowText.implicitHeight, Ui.h(36))
                            Column {
                                id: rowText
                                anchors { left: parent.left; right: rowEnd.left; rightMargin: Ui.w(Theme.spaceMd); verticalCenter: parent.verticalCenter }
                                spacing: Ui.h(Theme.space2xs)
                                opacity: packageRow.modelData.usable ? 1 : 0.55
                                Text { width: parent.width; elide: Text.ElideRight; maximumLineCount: 1; text: packageRow.modelData.name; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("bodyStrong", Ui.sx) }
                                Rectangle {
                                    objectName: "packageProgress-" + packageRow.modelData.id
                                    visible: packageRow.modelData.hasProgress
                                    width: parent.width; height: Ui.h(6); radius: height / 2
                                    color: Theme.accentTrack
                                    Rectangle { width: parent.width * packageRow.modelData.fraction; height: parent.height; radius: parent.radius; color: Theme.accent }
                                }
                                Item {
                                    width: parent.width; height: usageText.implicitHeight
                                    Text { id: usageText; objectName: "packageUsage-" + packageRow.modelData.id; anchors.left: parent.left; text: packageRow.modelData.usage; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                                    Text { anchors.right: parent.right; text: packageRow.modelData.expiry; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                                }
                            }
                            Row {
                                id: rowEnd
                                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                                spacing: Ui.w(Theme.spaceSm)
                                Text { visible: !packageRow.modelData.usable; anchors.verticalCenter: parent.verticalCenter; text: packageRow.modelData.status; color: Theme.mutedText; font: Theme.font("captionStrong", Ui.sx) }
                                Rectangle {
                                    objectName: "packageBook-" + packageRow.modelData.id
                                    visible: packageRow.modelData.bookable
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: bookText.implicitWidth + Ui.w(20); height: Ui.h(32); radius: Ui.r(Theme.radiusSm)
                                    color: Theme.clear
                                    border.width: 1; border.color: Theme.accent
                                    Accessible.role: Accessible.Button
                                    Accessible.name: bookText.text
                                    Text { id: bookText; anchors.centerIn: parent; text: Loc.tr3("Book Service", "預約服務", "预约服务"); color: Theme.accent; font: Theme.font("captionStrong", Ui.sx) }
                                    MouseArea { anchors.fill: parent; onClicked: tab.book(packageRow.modelData.id) }
                                }
                                Rectangle {
                                    objectName: "packageMore-" + packageRow.modelData.id
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Ui.r(36); height: Ui.h(32); radius: Ui.r(Theme.radiusSm)
                                    color: packageRow.modelData.expanded ? Theme.softAccentFill : Theme.clear
                                    border.width: 1; border.color: packageRow.modelData.expanded ? Theme.accent : Theme.controlOutline
                                    Accessible.role: Accessible.Button
                                    Accessible.name: Loc.tr3("Package actions", "套餐操作", "套餐操作")
                                    Text { anchors.centerIn: parent; text: "•••"; color: packageRow.modelData.expanded ? Theme.accent : Theme.mutedText; font: Theme.font("captionStrong", Ui.sx) }
                                    MouseArea { anchors.fill: parent; onClicked: tab.togglePackage(packageRow.modelData.id) }
                                }
                            }
                        }
                        // The opened part, made only for an opened row.
                        Repeater {
                            model: packageRow.modelData.expanded ? 1 : 0
                            Column {
                                width: rowColumn.width
                                spacing: Ui.h(Theme.spaceXs)
                            Flow {
                                objectName: "packageActions-" + packageRow.modelData.id
                                visible: packageRow.modelData.expanded && packageRow.modelData.chips.length > 0
                                width: parent.width
                                spacing: Ui.w(8)
                                Repeater {
                                    model: packageRow.modelData.expanded ? packageRow.modelData.chips : []
                                    Rectangle {
                                        id: actionChip
                                        required property var modelData
                                        objectName: "packageChip-" + modelData.id + "-" + packageRow.modelData.id
                                        readonly property bool live: !packageRow.modelData.busy
                                        // Chips that return money are drawn in the red of destructive actions.
                                        readonly property color ink: modelData.money ? Theme.error : Theme.accent
                                        width: chipText.implicitWidth + Ui.w(24); height: Ui.h(32); radius: height / 2
                                        opacity: live ? 1 : 0.45
                                        color: actionChip.modelData.money ? Theme.withAlpha(Theme.error, 0.10) : Theme.softAccentFill
                                        border.width: 1; border.color: Theme.withAlpha(actionChip.ink, 0.5)
                                        Accessible.role: Accessible.Button
                                        Accessible.name: chipText.text
                                        Text { id: chipText; anchors.centerIn: parent; text: actionChip.modelData.label; color: actionChip.ink; font: Theme.font("captionStrong", Ui.sx) }
                                        MouseArea { anchors.fill: parent; enabled: actionChip.live; onClicked: tab.packageAction(packageRow.modelData.id, actionChip.modelData.id) }
                                    }
                                }
                            }
                            Text {
                                objectName: "packageNote-" + packageRow.modelData.id
                                visible: packageRow.modelData.expanded && packageRow.modelData.note !== ""
                                width: parent.width
                                wrapMode: Text.Wrap
                                text: packageRow.modelData.note
                                color: Theme.warning
                                font: Theme.font("caption", Ui.sx)
                            }
                            // The sale ticket's hold: who holds it, Retry, and the manager's clear of a stale one.
                            Column {
                                objectName: "packageHoldNote-" + packageRow.modelData.id
                                visible: packageRow.modelData.expanded && !!packageRow.modelData.holdNote
                                width: parent.width
                                Repeater {
                                    model: packageRow.modelData.expanded && packageRow.modelData.holdNote ? [packageRow.modelData.holdNote] : []
                                    delegate: CardReversalHoldNote {
                                        required property var modelData
                                        vm: modelData
                                    }
                                }
                            }
                            Column {
                                objectName: "packageLedger-" + packageRow.modelData.id
                                visible: packageRow.modelData.expanded && packageRow.modelData.ledger.length > 0
                                width: parent.width
                                spacing: Ui.h(6)
                                Rectangle { width: parent.width; height: 1; color: Theme.divider }
                                Repeater {
                                    model: packageRow.modelData.expanded ? packageRow.modelData.ledger : []
                                    Column {
                                        id: txnBlock
                                        required property var modelData
                                        width: rowColumn.width
                                        Item {
                                            width: parent.width; height: txnLabel.implicitHeight
                                            Text { id: txnDate; width: Ui.w(96); text: txnBlock.modelData.date; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                                            Text { id: txnLabel; anchors { left: txnDate.right; right: txnDelta.left; rightMargin: Ui.w(Theme.spaceSm) } elide: Text.ElideRight; text: txnBlock.modelData.label; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("caption", Ui.sx) }
                                            Text { id: txnDelta; anchors.right: parent.right; text: txnBlock.modelData.delta; color: Theme.text; font: Theme.font("captionBold", Ui.sx) }
                                        }
                                        Repeater {
                                            model: txnBlock.modelData.legs
                                            Item {
                                                id: legLine
                                                required property var modelData
                                                width: txnBlock.width; height: legLabel.implicitHeight
                                                Text { id: legLabel; x: Ui.w(96); text: legLine.modelData.label; textFormat: Text.PlainText; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                                                Text { anchors.right: parent.right; text: legLine.modelData.amount; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                                            }
                                        }
                                        Text { visible: txnBlock.modelData.note !== ""; width: parent.width; wrapMode: Text.Wrap; text: txnBlock.modelData.note; textFormat: Text.PlainText; color: Theme.mutedText; font: Theme.font("chip", Ui.sx) }
                                    }
                                }
                            }
                            }
                        }
                    }
                }
            }
        }
    }

    Row {
        width: parent.width
        spacing: Ui.w(16)
        Rectangle {
            objectName: "storeCreditCard"
            width: (parent.width - parent.spacing) / 2
            height: creditColumn.implicitHeight + Ui.h(24)
            radius: Ui.r(10)
            color: Theme.cardSurface
            border.width: 1
            border.color: Theme.cardOutline
            Column {
                id: creditColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(12) }
                spacing: Ui.h(Theme.spaceSm)
                Item {
                    width: parent.width; height: creditTitle.implicitHeight
                    Column {
                        id: creditTitle
                        Text { text: Loc.tr3("Store Credit", "店內信用", "店内信用"); color: Theme.text; font: Theme.font("bodyStrong", Ui.sx) }
                        Text { text: Loc.tr3("Balance", "餘額", "余额"); color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                    }
                    Text { objectName: "storeCreditBalance"; anchors { right: parent.right; verticalCenter: parent.verticalCenter } text: tab.view.storeCredit || ""; color: Theme.text; font: Theme.font("sheetTitle", Ui.sx) }
                }
                Rectangle { width: parent.width; height: 1; color: Theme.divider }
                Item {
                    objectName: "storeCreditManage"
                    width: parent.width; height: Ui.h(40)
                    Accessible.role: Accessible.Button
                    Accessible.name: manageText.text
                    Text { id: manageText; anchors.centerIn: parent; text: Loc.tr3("Manage Store Credit", "管理店內儲值金", "管理店内储值金"); color: Theme.accent; font: Theme.font("bodyStrong", Ui.sx) }
                    MouseArea { anchors.fill: parent; onClicked: tab.manageCredit() }
                }
            }
        }
    }
}
