import QtQuick
import Glimmerpad

// One customer at a glance: membership figures, recent visits and appointment records on the left;
// alerts and notes, favourite services and spend by kind in a fixed column on the right.
Item {
    id: tab
    required property CustomerOverviewViewModel vm
    signal viewAllVisits()
    signal openVisit(var ticketId)
    signal openNote(var noteId)
    // The appointment records card, for a scroll area to bring into view.
    readonly property Item appointmentsCard: apptCard
    implicitHeight: Math.max(leftCol.implicitHeight, rightCol.implicitHeight)

    component OverviewCard: Rectangle {
        default property alias content: inner.data
        width: parent ? parent.width : 0
        implicitHeight: inner.implicitHeight + Ui.h(32)
        height: implicitHeight
        radius: Ui.r(12)
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.cardOutline
        Column {
            id: inner
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(16) }
            spacing: Ui.h(12)
        }
    }
    component CardTitle: Text {
        color: Theme.text; font.pixelSize: Ui.font(13); font.weight: Font.DemiBold; font.family: Theme.sansFamily
    }
    function toneFill(t) { return t === "red" ? Theme.noticeErrorFill : t === "amber" ? Theme.noticeWarningFill : t === "violet" ? Theme.softAccentFill : Theme.noticeStandardFill }
    function toneText(t) { return t === "red" ? Theme.noticeErrorText : t === "amber" ? Theme.noticeWarningText : t === "violet" ? Theme.accent : Theme.noticeStandardText }
    function segmentColor(t) { return t === "services" ? Theme.accent : t === "products" ? Theme.success : Theme.warning }

    Column {
        id: leftCol
        anchors { left: parent.left; right: rightCol.left; rightMargin: Ui.w(12); top: parent.top }
        spacing: Ui.h(12)

        OverviewCard {
            objectName: "overviewMembershipCard"
            Row {
                spacing: Ui.w(8)
                Text { text: "♛"; color: Theme.accent; font.pixelSize: Ui.font(14) }
                CardTitle { text: Loc.tr3("Membership & Benefits", "會員與福利", "会员与福利") }
            }
            Rectangle {
                width: parent.width; height: Ui.h(86)
                radius: Ui.r(8); color: Theme.raisedFill; border.width: 1; border.color: Theme.cardOutline
                Row {
                    anchors.fill: parent
                    Repeater {
                        id: statRepeater
                        model: tab.vm.stats
                        Item {
                            objectName: modelData.key
                            width: parent.width / statRepeater.count; height: parent.height
                            Rectangle { visible: index > 0; width: 1; height: Ui.h(66); anchors.verticalCenter: parent.verticalCenter; color: Theme.divider }
                            Column {
                                anchors.centerIn: parent
                                spacing: Ui.h(2)
                                Text { anchors.horizontalCenter: parent.horizontalCenter; text: modelData.label; color: Theme.mutedText; font.pixelSize: Ui.font(12); font.family: Theme.sansFamily }
                                Text { objectName: modelData.key + "Value"; anchors.horizontalCenter: parent.horizontalCenter; text: modelData.value; color: Theme.text; font.pixelSize: Ui.font(20); font.weight: Font.Bold; font.family: Theme.sansFamily }
                                Text { anchors.horizontalCenter: parent.horizontalCenter; text: modelData.caption; color: Theme.mutedText; font.pixelSize: Ui.font(11); font.family: Theme.sansFamily }
                            }
                        }
                    }
                }
            }
        }

        OverviewCard {
            objectName: "overviewVisitsCard"
            visible: tab.vm.hasSummary
            Item {
                width: parent.width; height: Ui.h(20)
                CardTitle { text: Loc.tr3("Recent Visits", "最近到店", "最近到店") }
                Text {
                    objectName: "overviewViewAllVisits"
                    anchors.right: parent.right
                    text: Loc.tr3("View all history →", "查看全部紀錄 →", "查看全部纪录 →")
                    color: Theme.accent; font.pixelSize: Ui.font(12); font.weight: Font.DemiBold; font.family: Theme.sansFamily
                    MouseArea { anchors.fill: parent; anchors.margins: -Ui.h(10); onClicked: tab.viewAllVisits() }
                }
            }
            Text {
                visible: tab.vm.visits.length === 0
                text: Loc.tr3("No visits yet.", "尚無到店紀錄。", "尚无到店纪录。")
                color: Theme.mutedText; font.pixelSize: Ui.font(13); font.family: Theme.sansFamily
            }
            Repeater {
                model: tab.vm.visits
                Rectangle {
                    objectName: "overviewVisit-" + modelData.ticketId
                    width: parent.width; height: Ui.h(52)
                    radius: Ui.r(8); color: Theme.raisedFill
                    Column {
                        anchors { left: parent.left; right: total.left; leftMargin: Ui.w(12); rightMargin: Ui.w(8); verticalCenter: parent.verticalCenter }
                        Text { width: parent.width; elide: Text.ElideRight; text: modelData.services; textFormat: Text.PlainText; color: Theme.text; font.pixelSize: Ui.font(13); font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                        Text { width: parent.width; elide: Text.ElideRight; text: modelData.date + (modelData.staff ? " · " + modelData.staff : "") + (modelData.guest ? " · " + Loc.tr3("Guest", "同行賓客", "同行宾客") : ""); textFormat: Text.PlainText; color: Theme.mutedText; font.pixelSize: Ui.font(11); font.family: Theme.sansFamily }
                    }
                    Text { id: total; anchors { right: parent.right; rightMargin: Ui.w(12); verticalCenter: parent.verticalCenter } text: modelData.total; color: Theme.text; font.pixelSize: Ui.font(13); font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                    MouseArea { anchors.fill: parent; enabled: !modelData.guest; onClicked: tab.openVisit(modelData.ticketId) }
                }
            }
        }

        OverviewCard {
            id: apptCard
            objectName: "overviewAppointmentsCard"
            visible: tab.vm.appointmentsState !== "hidden"
            CardTitle { text: Loc.tr3("Appointment Records", "預約記錄", "预约记录") }
            Column {
                visible: tab.vm.appointmentsState === "loading"
                width: parent.width; spacing: Ui.h(8)
                Repeater { model: 3; Rectangle { width: parent.width; height: Ui.h(48); radius: Ui.r(12); color: Theme.raisedFill } }
            }
            Column {
                visible: tab.vm.appointmentsState === "rows"
                width: parent.width
                Row {
                    width: parent.width; height: Ui.h(28)
                    Repeater {
                        model: [Loc.tr3("Date", "日期", "日期"), Loc.tr3("Service", "服務", "服务"), Loc.tr3("Staff", "員工", "员工"), Loc.tr3("Status", "當前狀態", "当前状态")]
                        Text { width: parent.width / 4; anchors.verticalCenter: parent.verticalCenter; text: modelData; color: Theme.mutedText; font.pixelSize: Ui.font(11); font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                    }
                }
                Repeater {
                    model: tab.vm.appointments
                    Item {
                        objectName: "overviewAppointment-" + modelData.index
                        width: parent.width; height: Ui.h(50)
                        Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: Theme.divider }
                        Row {
                            anchors.fill: parent
                            Column {
                                width: parent.width / 4; anchors.verticalCenter: parent.verticalCenter
                                Text { text: modelData.date; color: Theme.text; font.pixelSize: Ui.font(12); font.weight: Font.Bold; font.family: Theme.sansFamily }
                                Text { text: modelData.time; color: Theme.mutedText; font.pixelSize: Ui.font(11); font.family: Theme.sansFamily }
                            }
                            Text { width: parent.width / 4 - Ui.w(8); anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight; maximumLineCount: 1; text: modelData.service; textFormat: Text.PlainText; color: Theme.text; font.pixelSize: Ui.font(12); font.family: Theme.sansFamily }
                            Item { width: Ui.w(8); height: 1 }
                            Text { width: parent.width / 4; anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight; maximumLineCount: 1; text: modelData.staff; textFormat: Text.PlainText; color: Theme.text; font.pixelSize: Ui.font(12); font.family: Theme.sansFamily }
                            Item {
                                width: parent.width / 4; height: parent.height
                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: pill.implicitWidth + Ui.w(16); height: Ui.h(22); radius: height / 2
                                    color: tab.toneFill(modelData.tone)
                                    Text { id: pill; anchors.centerIn: parent; text: modelData.status; textFormat: Text.PlainText; color: tab.toneText(modelData.tone); font.pixelSize: Ui.font(11); font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                                }
                            }
                        }
                        MouseArea { anchors.fill: parent; onClicked: tab.vm.openAppointment(modelData.index) }
                    }
                }
                Text {
                    visible: tab.vm.appointmentsNote !== ""
                    width: parent.width; topPadding: Ui.h(8); horizontalAlignment: Text.AlignHCenter
                    text: tab.vm.appointmentsNote
                    color: Theme.mutedText; font.pixelSize: Ui.font(12); font.family: Theme.sansFamily
                }
                Repeater {
                    model: [{ key: "customerApptsShowMore", on: tab.vm.canShowMore, label: Loc.tr3("Show more", "展開更多", "展开更多"), to: true },
                            { key: "customerApptsShowLess", on: tab.vm.canShowLess, label: Loc.tr3("Show less", "收起", "收起"), to: false }]
                    Item {
                        objectName: modelData.key
                        visible: modelData.on
                        width: parent.width; height: visible ? Ui.h(40) : 0
                        Text { anchors.centerIn: parent; text: modelData.label; color: Theme.accent; font.pixelSize: Ui.font(13); font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                        MouseArea { anchors.fill: parent; onClicked: tab.vm.setAppointmentsExpanded(modelData.to) }
                    }
                }
            }
        }
    }

    Column {
        id: rightCol
        anchors { right: parent.right; top: parent.top }
        width: Ui.w(288)
        spacing: Ui.h(12)

        OverviewCard {
            objectName: "overviewAlertsCard"
            visible: tab.vm.alertCount > 0
            Row {
                spacing: Ui.w(8)
                Text { text: "⚠"; color: Theme.noticeWarningText; font.pixelSize: Ui.font(14); anchors.verticalCenter: parent.verticalCenter }
                CardTitle { text: Loc.tr3("Alerts & Notes", "提醒與備註", "提醒与备注"); anchors.verticalCenter: parent.verticalCenter }
                Rectangle {
                    objectName: "overviewAlertsCount"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(height, countText.implicitWidth + Ui.w(12)); height: Ui.h(20); radius: height / 2
                    color: Theme.noticeWarningFill
                    Text { id: countText; anchors.centerIn: parent; text: tab.vm.alertCount; color: Theme.noticeWarningText; font.pixelSize: Ui.font(11); font.weight: Font.Bold; font.family: Theme.sansFamily }
                }
            }
            Column {
                width: parent.width; spacing: Ui.h(8)
                Repeater {
                    model: tab.vm.alerts
                    Rectangle {
                        objectName: modelData.noteId >= 0 ? "overviewNote-" + modelData.noteId : "overviewNoShow"
                        width: parent.width
                        height: alertColumn.implicitHeight + Ui.h(16)
                        radius: Ui.r(8)
                        color: modelData.red ? Theme.noticeErrorFill : Theme.noticeWarningFill
                        Text {
                            id: alertIcon
                            anchors { left: parent.left; leftMargin: Ui.w(10); top: parent.top; topMargin: Ui.h(8) }
                            text: modelData.red || modelData.noteType === "noShow" ? "⚠" : "✎"
                            color: modelData.red ? Theme.noticeErrorText : Theme.noticeWarningText
                            font.pixelSize: Ui.font(13)
                        }
                        Column {
                            id: alertColumn
                            anchors { left: alertIcon.right; right: parent.right; leftMargin: Ui.w(8); rightMargin: Ui.w(10); top: parent.top; topMargin: Ui.h(8) }
                            spacing: Ui.h(2)
                            Text { objectName: "overviewNoteText-" + modelData.noteId; width: parent.width; wrapMode: Text.Wrap; maximumLineCount: 4; elide: Text.ElideRight; text: modelData.title; textFormat: Text.PlainText; color: modelData.red ? Theme.noticeErrorText : Theme.noticeWarningText; font.pixelSize: Ui.font(13); font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                            Text { visible: modelData.detail !== ""; width: parent.width; elide: Text.ElideRight; text: modelData.detail; textFormat: Text.PlainText; color: Theme.mutedText; font.pixelSize: Ui.font(11); font.family: Theme.sansFamily }
                        }
                        MouseArea { anchors.fill: parent; enabled: modelData.noteId >= 0; onClicked: tab.openNote(modelData.noteId) }
                    }
                }
            }
            Item {
                objectName: "overviewAlertsToggle"
                visible: tab.vm.alertsToggleText !== ""
                width: parent.width; height: visible ? Ui.h(16) : 0
                Text { anchors.centerIn: parent; text: tab.vm.alertsToggleText; font.underline: true; color: Theme.secondaryText; font.pixelSize: Ui.font(13); font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                MouseArea { anchors.fill: parent; anchors.margins: -Ui.h(12); onClicked: tab.vm.toggleAlerts() }
            }
        }

        OverviewCard {
            objectName: "overviewFavoritesCard"
            visible: tab.vm.favorites.length > 0
            CardTitle { text: Loc.tr3("Favorite Services", "常用服務", "常用服务") }
            Repeater {
                model: tab.vm.favorites
                Item {
                    width: parent.width; height: Ui.h(38)
                    Column {
                        anchors { left: parent.left; right: favCount.left; rightMargin: Ui.w(8); verticalCenter: parent.verticalCenter }
                        Text { width: parent.width; elide: Text.ElideRight; text: modelData.name; textFormat: Text.PlainText; color: Theme.text; font.pixelSize: Ui.font(13); font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                        Text { width: parent.width; elide: Text.ElideRight; text: [modelData.last, modelData.price].filter(s => s !== "").join(" · "); color: Theme.mutedText; font.pixelSize: Ui.font(11); font.family: Theme.sansFamily }
                    }
                    Text { id: favCount; anchors { right: parent.right; verticalCenter: parent.verticalCenter } text: modelData.count; color: Theme.accent; font.pixelSize: Ui.font(12); font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                }
            }
        }

        OverviewCard {
            objectName: "overviewSummaryCard"
            visible: tab.vm.breakdown.length > 0
            CardTitle { text: Loc.tr3("Summary", "消費摘要", "消费摘要") }
            Row {
                spacing: Ui.w(16)
                Canvas {
                    id: donut
                    objectName: "overviewDonut"
                    width: Ui.w(90); height: width
                    property var segments: tab.vm.breakdown
                    onSegmentsChanged: requestPaint()
                    property bool dark: Theme.dark
                    onDarkChanged: requestPaint()
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        const r = width / 2
                        ctx.fillStyle = Theme.raisedFill
                        ctx.beginPath(); ctx.arc(r, r, r, 0, 2 * Math.PI); ctx.fill()
                        let sum = 0
                        for (const s of segments) sum += Math.max(0, s.cents)
                        if (sum <= 0) return
                        const t = r * 17 / 45
                        ctx.lineWidth = t
                        let start = -Math.PI / 2
                        for (const s of segments) {
                            if (s.cents <= 0) continue
                            const sweep = s.cents / sum * 2 * Math.PI
                            ctx.strokeStyle = tab.segmentColor(s.tone)
                            ctx.beginPath(); ctx.arc(r, r, r - t / 2, start, start + sweep); ctx.stroke()
                            start += sweep
                        }
                    }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Ui.h(6)
                    Repeater {
                        model: tab.vm.breakdown
                        Row {
                            spacing: Ui.w(6)
                            Rectangle { width: Ui.r(10); height: width; radius: width / 2; color: tab.segmentColor(modelData.tone); anchors.verticalCenter: parent.verticalCenter }
                            Text { text: modelData.label + "  " + modelData.amount; color: Theme.text; font.pixelSize: Ui.font(12); font.family: Theme.sansFamily }
                        }
                    }
                }
            }
        }
    }
}
