pragma ComponentBehavior: Bound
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
        radius: Ui.r(Theme.radiusLg)
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.cardOutline
        Column {
            id: inner
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(Theme.space2xl) }
            spacing: Ui.h(Theme.spaceLg)
        }
    }
    component CardTitle: Text {
        color: Theme.text; font: Theme.font("bodyStrong", Ui.sx)
    }
    function toneFill(t) { return t === "red" ? Theme.noticeErrorFill : t === "amber" ? Theme.noticeWarningFill : t === "violet" ? Theme.softAccentFill : Theme.noticeStandardFill }
    function toneText(t) { return t === "red" ? Theme.noticeErrorText : t === "amber" ? Theme.noticeWarningText : t === "violet" ? Theme.accent : Theme.noticeStandardText }
    function segmentColor(t) { return t === "services" ? Theme.accent : t === "products" ? Theme.withAlpha(Theme.accent, 0.45) : Theme.withAlpha(Theme.accent, 0.28) }

    Column {
        id: leftCol
        anchors { left: parent.left; right: rightCol.left; rightMargin: Ui.w(Theme.spaceLg); top: parent.top }
        spacing: Ui.h(Theme.spaceLg)

        OverviewCard {
            objectName: "overviewMembershipCard"
            Row {
                spacing: Ui.w(Theme.spaceSm)
                Text { text: "♛"; color: Theme.accent; font: Theme.font("bodyCompact", Ui.sx) }
                CardTitle { text: Loc.tr3("Membership & Benefits", "會員與福利", "会员与福利") }
            }
            Rectangle {
                width: parent.width; height: Ui.h(86)
                radius: Ui.r(Theme.radiusSm); color: Theme.raisedFill; border.width: 1; border.color: Theme.cardOutline
                Row {
                    anchors.fill: parent
                    Repeater {
                        id: statRepeater
                        model: tab.vm.stats
                        Item {
                            id: statCell
                            required property var modelData
                            required property int index
                            objectName: statCell.modelData.key
                            width: parent.width / statRepeater.count; height: parent.height
                            Rectangle { visible: statCell.index > 0; width: 1; height: Ui.h(66); anchors.verticalCenter: parent.verticalCenter; color: Theme.divider }
                            Column {
                                anchors.centerIn: parent
                                spacing: Ui.h(Theme.space3xs)
                                Text { anchors.horizontalCenter: parent.horizontalCenter; width: Math.min(implicitWidth, statCell.width - Ui.w(8)); elide: Text.ElideRight; text: statCell.modelData.label.toUpperCase(); color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                                Text { objectName: statCell.modelData.key + "Value"; anchors.horizontalCenter: parent.horizontalCenter; text: statCell.modelData.value; color: Theme.text; font: Theme.font("sheetTitle", Ui.sx) }
                                Text { anchors.horizontalCenter: parent.horizontalCenter; text: statCell.modelData.caption; color: Theme.mutedText; font: Theme.font("chip", Ui.sx) }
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
                CardTitle { text: Loc.tr3("Recent Visits", "最近到訪", "最近到访"); anchors.verticalCenter: parent.verticalCenter }
                Item {
                    objectName: "overviewViewAllHistory"
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    width: viewAll.implicitWidth; height: Ui.h(16)
                    Accessible.role: Accessible.Button
                    Accessible.name: viewAll.text
                    Text { id: viewAll; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; text: Loc.tr3("View all history →", "查看全部紀錄 →", "查看全部纪录 →"); color: Theme.accent; font: Theme.font("captionStrong", Ui.sx) }
                    MouseArea { anchors.fill: parent; anchors.topMargin: -Ui.h(16); anchors.bottomMargin: -Ui.h(16); onClicked: tab.viewAllVisits() }
                }
            }
            Text {
                objectName: "overviewNoVisits"
                visible: tab.vm.visits.length === 0
                text: Loc.tr3("No completed visits yet.", "還沒有已完成的到店紀錄。", "还没有已完成的到店纪录。")
                color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx)
            }
            Column {
                visible: tab.vm.visits.length > 0
                width: parent.width
                Item {
                    width: parent.width; height: Ui.h(32)
                    Row {
                        anchors.fill: parent
                        Text { width: Ui.w(90); anchors.verticalCenter: parent.verticalCenter; text: Loc.tr3("Date", "日期", "日期"); color: Theme.mutedText; font: Theme.font("chipStrong", Ui.sx) }
                        Text { width: parent.width - Ui.w(90 + 70 + 66); anchors.verticalCenter: parent.verticalCenter; text: Loc.tr3("Services & Items", "服務與商品", "服务与商品"); color: Theme.mutedText; font: Theme.font("chipStrong", Ui.sx) }
                        Text { width: Ui.w(70); anchors.verticalCenter: parent.verticalCenter; text: Loc.tr3("Staff", "技師", "技师"); color: Theme.mutedText; font: Theme.font("chipStrong", Ui.sx) }
                        Text { width: Ui.w(66); anchors.verticalCenter: parent.verticalCenter; horizontalAlignment: Text.AlignRight; text: Loc.tr3("Total", "合計", "合计"); color: Theme.mutedText; font: Theme.font("chipStrong", Ui.sx) }
                    }
                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
                }
                Repeater {
                    model: tab.vm.visits
                    Item {
                        id: visitRow
                        required property var modelData
                        objectName: "overviewVisit-" + visitRow.modelData.ticketId
                        width: parent.width; height: Ui.h(40)
                        Row {
                            anchors.fill: parent
                            Text { width: Ui.w(90); anchors.verticalCenter: parent.verticalCenter; text: visitRow.modelData.date; color: Theme.text; font: Theme.font("caption", Ui.sx) }
                            Text { width: parent.width - Ui.w(90 + 70 + 66); rightPadding: Ui.w(Theme.spaceSm); anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight; maximumLineCount: 1; text: visitRow.modelData.services; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("caption", Ui.sx) }
                            Text { width: Ui.w(70); rightPadding: Ui.w(Theme.space2xs); anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight; maximumLineCount: 1; text: visitRow.modelData.staff; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("caption", Ui.sx) }
                            Text { objectName: "overviewVisitTotal-" + visitRow.modelData.ticketId; width: Ui.w(66); anchors.verticalCenter: parent.verticalCenter; horizontalAlignment: Text.AlignRight; elide: Text.ElideRight; text: visitRow.modelData.total; textFormat: Text.PlainText; color: visitRow.modelData.guest ? Theme.mutedText : Theme.text; font: Theme.font(visitRow.modelData.guest ? "chip" : "captionStrong", Ui.sx) }
                        }
                        Rectangle { visible: !visitRow.modelData.last; anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
                        MouseArea { anchors.fill: parent; enabled: !visitRow.modelData.guest; onClicked: tab.openVisit(visitRow.modelData.ticketId) }
                    }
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
                width: parent.width; spacing: Ui.h(Theme.spaceSm)
                Repeater { model: 3; Rectangle { width: parent.width; height: Ui.h(48); radius: Ui.r(Theme.radiusLg); color: Theme.raisedFill } }
            }
            Column {
                visible: tab.vm.appointmentsState === "rows"
                width: parent.width
                Row {
                    width: parent.width; height: Ui.h(28)
                    Repeater {
                        model: [Loc.tr3("Date", "日期", "日期"), Loc.tr3("Service", "服務", "服务"), Loc.tr3("Staff", "員工", "员工"), Loc.tr3("Status", "當前狀態", "当前状态")]
                        Text { id: apptHeader; required property string modelData; width: parent.width / 4; anchors.verticalCenter: parent.verticalCenter; text: apptHeader.modelData; color: Theme.mutedText; font: Theme.font("chipStrong", Ui.sx) }
                    }
                }
                Repeater {
                    model: tab.vm.appointments
                    Item {
                        id: apptRow
                        required property var modelData
                        objectName: "overviewAppointment-" + apptRow.modelData.index
                        width: parent.width; height: Ui.h(50)
                        Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: Theme.divider }
                        Row {
                            anchors.fill: parent
                            Column {
                                width: parent.width / 4; anchors.verticalCenter: parent.verticalCenter
                                Text { text: apptRow.modelData.date; color: Theme.text; font: Theme.font("captionBold", Ui.sx) }
                                Text { text: apptRow.modelData.time; color: Theme.mutedText; font: Theme.font("chip", Ui.sx) }
                            }
                            Text { width: parent.width / 4 - Ui.w(8); anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight; maximumLineCount: 1; text: apptRow.modelData.service; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("caption", Ui.sx) }
                            Item { width: Ui.w(8); height: 1 }
                            Text { width: parent.width / 4; anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight; maximumLineCount: 1; text: apptRow.modelData.staff; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("caption", Ui.sx) }
                            Item {
                                width: parent.width / 4; height: parent.height
                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: pill.implicitWidth + Ui.w(16); height: Ui.h(22); radius: height / 2
                                    color: tab.toneFill(apptRow.modelData.tone)
                                    Text { id: pill; anchors.centerIn: parent; text: apptRow.modelData.status; textFormat: Text.PlainText; color: tab.toneText(apptRow.modelData.tone); font: Theme.font("chipStrong", Ui.sx) }
                                }
                            }
                        }
                        MouseArea { anchors.fill: parent; onClicked: tab.vm.openAppointment(apptRow.modelData.index) }
                    }
                }
                Text {
                    visible: tab.vm.appointmentsNote !== ""
                    width: parent.width; topPadding: Ui.h(Theme.spaceSm); horizontalAlignment: Text.AlignHCenter
                    text: tab.vm.appointmentsNote
                    color: Theme.mutedText; font: Theme.font("caption", Ui.sx)
                }
                Repeater {
                    model: [{ key: "customerApptsShowMore", on: tab.vm.canShowMore, label: Loc.tr3("Show more", "展開更多", "展开更多"), to: true },
                            { key: "customerApptsShowLess", on: tab.vm.canShowLess, label: Loc.tr3("Show less", "收起", "收起"), to: false }]
                    Item {
                        id: apptToggle
                        required property var modelData
                        objectName: apptToggle.modelData.key
                        visible: apptToggle.modelData.on
                        width: parent.width; height: visible ? Ui.h(40) : 0
                        Text { anchors.centerIn: parent; text: apptToggle.modelData.label; color: Theme.accent; font: Theme.font("bodyStrong", Ui.sx) }
                        MouseArea { anchors.fill: parent; onClicked: tab.vm.setAppointmentsExpanded(apptToggle.modelData.to) }
                    }
                }
            }
        }
    }

    Column {
        id: rightCol
        anchors { right: parent.right; top: parent.top }
        width: Ui.w(288)
        spacing: Ui.h(Theme.spaceLg)

        OverviewCard {
            objectName: "overviewAlertsCard"
            visible: tab.vm.alertCount > 0
            Row {
                spacing: Ui.w(Theme.spaceSm)
                Text { text: "⚠"; color: Theme.noticeWarningText; font: Theme.font("bodyCompact", Ui.sx); anchors.verticalCenter: parent.verticalCenter }
                CardTitle { text: Loc.tr3("Alerts & Notes", "提醒與備註", "提醒与备注"); anchors.verticalCenter: parent.verticalCenter }
                Rectangle {
                    objectName: "overviewAlertsCount"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(height, countText.implicitWidth + Ui.w(12)); height: Ui.h(20); radius: height / 2
                    color: Theme.noticeWarningFill
                    Text { id: countText; anchors.centerIn: parent; text: tab.vm.alertCount; color: Theme.noticeWarningText; font: Theme.font("chipBold", Ui.sx) }
                }
            }
            Column {
                width: parent.width; spacing: Ui.h(Theme.spaceSm)
                Repeater {
                    model: tab.vm.alerts
                    Rectangle {
                        id: alertRow
                        required property var modelData
                        objectName: alertRow.modelData.noteId >= 0 ? "overviewNote-" + alertRow.modelData.noteId : "overviewNoShow"
                        width: parent.width
                        height: alertColumn.implicitHeight + Ui.h(16)
                        radius: Ui.r(Theme.radiusSm)
                        color: alertRow.modelData.red ? Theme.noticeErrorFill : Theme.noticeWarningFill
                        Text {
                            id: alertIcon
                            anchors { left: parent.left; leftMargin: Ui.w(Theme.spaceMd); top: parent.top; topMargin: Ui.h(Theme.spaceSm) }
                            text: alertRow.modelData.red || alertRow.modelData.noteType === "noShow" ? "⚠" : "✎"
                            color: alertRow.modelData.red ? Theme.noticeErrorText : Theme.noticeWarningText
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                        Column {
                            id: alertColumn
                            anchors { left: alertIcon.right; right: parent.right; leftMargin: Ui.w(Theme.spaceSm); rightMargin: Ui.w(Theme.spaceMd); top: parent.top; topMargin: Ui.h(Theme.spaceSm) }
                            spacing: Ui.h(Theme.space3xs)
                            Text { objectName: "overviewNoteText-" + alertRow.modelData.noteId; width: parent.width; wrapMode: Text.Wrap; maximumLineCount: 4; elide: Text.ElideRight; text: alertRow.modelData.title; textFormat: Text.PlainText; color: alertRow.modelData.red ? Theme.noticeErrorText : Theme.noticeWarningText; font: Theme.font("bodyStrong", Ui.sx) }
                            Text { visible: alertRow.modelData.detail !== ""; width: parent.width; elide: Text.ElideRight; text: alertRow.modelData.detail; textFormat: Text.PlainText; color: Theme.mutedText; font: Theme.font("chip", Ui.sx) }
                        }
                        MouseArea { anchors.fill: parent; enabled: alertRow.modelData.noteId >= 0; onClicked: tab.openNote(alertRow.modelData.noteId) }
                    }
                }
            }
            Item {
                objectName: "overviewAlertsToggle"
                visible: tab.vm.alertsToggleText !== ""
                width: parent.width; height: visible ? Ui.h(16) : 0
                Text { anchors.centerIn: parent; text: tab.vm.alertsToggleText; color: Theme.secondaryText; font: Theme.font("linkStrong", Ui.sx) }
                MouseArea { anchors.fill: parent; anchors.margins: -Ui.h(12); onClicked: tab.vm.toggleAlerts() }
            }
        }

        OverviewCard {
            objectName: "overviewFavoritesCard"
            visible: tab.vm.favorites.length > 0
            Row {
                spacing: Ui.w(Theme.spaceSm)
                AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "heart"; color: Theme.accent; size: Ui.r(14) }
                CardTitle { anchors.verticalCenter: parent.verticalCenter; text: Loc.tr3("Favorite Services", "常用服務", "常用服务") }
            }
            Repeater {
                model: tab.vm.favorites
                Item {
                    id: favoriteRow
                    required property var modelData
                    width: parent.width; height: Ui.h(38)
                    Rectangle {
                        id: favPosition
                        anchors.verticalCenter: parent.verticalCenter
                        width: Ui.r(22); height: width; radius: width / 2
                        color: Theme.softAccentFill
                        Text { anchors.centerIn: parent; text: favoriteRow.modelData.position; color: Theme.accent; font: Theme.font("chipStrong", Ui.sx) }
                    }
                    Column {
                        anchors { left: favPosition.right; leftMargin: Ui.w(Theme.spaceSm); right: favPrice.left; rightMargin: Ui.w(Theme.spaceSm); verticalCenter: parent.verticalCenter }
                        Text { width: parent.width; elide: Text.ElideRight; maximumLineCount: 1; text: favoriteRow.modelData.name; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("bodyStrong", Ui.sx) }
                        Text { width: parent.width; elide: Text.ElideRight; text: favoriteRow.modelData.last; color: Theme.mutedText; font: Theme.font("chip", Ui.sx) }
                    }
                    Text { id: favPrice; anchors { right: parent.right; verticalCenter: parent.verticalCenter } text: favoriteRow.modelData.price; color: Theme.text; font: Theme.font("captionStrong", Ui.sx) }
                }
            }
        }

        OverviewCard {
            objectName: "overviewSummaryCard"
            visible: tab.vm.breakdown.length > 0
            CardTitle { text: Loc.tr3("Summary", "消費摘要", "消费摘要") }
            Row {
                id: summaryCardRow
                width: parent.width
                spacing: Ui.w(Theme.space2xl)
                Canvas {
                    id: donut
                    objectName: "overviewDonut"
                    width: Ui.w(90); height: width
                    property var segments: tab.vm.breakdown
                    onSegmentsChanged: requestPaint()
                    property bool dark: Theme.dark
                    onDarkChanged: requestPaint()
                    Rectangle {
                        anchors.centerIn: parent
                        width: Ui.r(56); height: width; radius: width / 2
                        color: Theme.cardSurface
                        Column {
                            anchors.centerIn: parent
                            Text { objectName: "overviewSummaryTotal"; anchors.horizontalCenter: parent.horizontalCenter; text: tab.vm.breakdownTotal; color: Theme.text; font: Theme.font("captionBold", Ui.sx) }
                            Text { anchors.horizontalCenter: parent.horizontalCenter; text: Loc.tr3("Total", "合計", "合计"); color: Theme.mutedText; font: Theme.font("chip", Ui.sx) }
                        }
                    }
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
                    id: legend
                    anchors.verticalCenter: parent.verticalCenter
                    width: summaryCardRow.width - donut.width - summaryCardRow.spacing
                    spacing: Ui.h(Theme.spaceXs)
                    Repeater {
                        model: tab.vm.breakdown
                        Item {
                            id: breakdownRow
                            required property var modelData
                            required property int index
                            width: legend.width; height: Ui.h(20)
                            Rectangle { id: legendDot; width: Ui.r(8); height: width; radius: width / 2; color: tab.segmentColor(breakdownRow.modelData.tone); anchors.verticalCenter: parent.verticalCenter }
                            Text { id: legendLabel; anchors { left: legendDot.right; leftMargin: Ui.w(Theme.spaceXs); verticalCenter: parent.verticalCenter } text: breakdownRow.modelData.label; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                            Text {
                                objectName: "overviewSummaryValue-" + breakdownRow.index
                                anchors { right: parent.right; left: legendLabel.right; leftMargin: Ui.w(Theme.space2xs); verticalCenter: parent.verticalCenter }
                                horizontalAlignment: Text.AlignRight
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 8
                                text: breakdownRow.modelData.amount
                                color: Theme.text
                                font: Theme.font("captionStrong", Ui.sx)
                            }
                        }
                    }
                }
            }
        }
    }
}
