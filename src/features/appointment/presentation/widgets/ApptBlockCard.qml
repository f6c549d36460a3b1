import QtQuick
import QtQuick.Controls
import Glimmerpad

// One laid-out appointment block in a calendar column: the column places it at the block's
// rectangle and the card fills it. What it shows follows its own width and height: one line when
// narrow or short, a service line below the name when taller, and on the day view's larger card a
// time line on top. The small marks beside the name are chosen by ApptLook.blockChips from the
// width alone.
Item {
    id: card
    objectName: "apptBlockCard"

    // The day view's larger card (with the time line); false in the week view.
    property bool large: true
    property bool highlighted: false
    property bool isDark: Theme.dark
    // The block as its column's model row gives it.
    property int appointmentId: 0
    property string people
    property string services
    property string timeText
    property string status: "scheduled"
    property bool conflict: false
    property real processingFraction: 0
    property bool series: false
    property bool multiStaff: false
    property int partySize: 1
    // The people's alert and VIP tag, before the card decides whether they fit.
    property bool hasAlert: false
    property bool vip: false
    property string depositStatus
    property bool pendingReschedule: false

    // How much of the width the words may use: the part left of a block drawn over this one.
    property real wordRoom: width

    signal tapped()

    readonly property real w: Math.min(width, wordRoom)
    readonly property real h: height
    readonly property bool narrow: w < 50
    readonly property bool serviceLineShown: large ? h >= 54 : h >= 44
    readonly property bool timeLineShown: large && h >= 70
    readonly property bool seriesShown: series && w >= 56
    readonly property bool multiStaffShown: multiStaff && w >= 56
    readonly property int cornerMarks: (seriesShown ? 1 : 0) + (multiStaffShown ? 1 : 0)
    readonly property real leftInset: narrow ? 2 : (large ? 8 : 6)
    readonly property real verticalInset: large ? 6 : 4
    // The first line starts right of the conflict mark (14 wide, 6 from the card's left).
    readonly property real conflictIndent: conflict ? Math.max(0, 6 + 14 + 3 - (2 + 4 + leftInset)) : 0
    readonly property real rightInset: cornerMarks > 0 ? (large ? (cornerMarks === 2 ? 38 : 22) : (cornerMarks === 2 ? 34 : 18))
                                                         : (narrow ? 2 : (large ? 8 : 4))
    readonly property real nameSize: narrow ? 11 : (large ? 17 : 14)
    readonly property real serviceSize: narrow ? 9 : (large ? 13 : 11)
    readonly property bool struck: status === "cancelled" || status === "no_show"
    readonly property color statusColour: ApptLook.statusAccent(status)
    readonly property bool depositShown: KitRules.depositStatusBadgeShows(depositStatus)
    readonly property var chips: ApptLook.blockChips(serviceLineShown && hasAlert, depositShown, partySize,
                                                     pendingReschedule, series, large, w,
                                                     serviceLineShown && vip)
    readonly property int serviceLines: ApptLook.serviceMaxLines(narrow, large, h, processingFraction)
    readonly property real hatchHeight: processingFraction > 0 ? Math.max(2, Math.min(h, processingFraction * h)) : 0
    readonly property color nameColour: struck ? Theme.mutedText : Theme.primaryText
    readonly property color serviceColour: struck ? Theme.mutedText : Theme.secondaryText

    Accessible.role: Accessible.Button
    Accessible.name: card.people + (card.services.length > 0 ? ", " + card.services : "")

    // The card itself: tint, stripe and the lines.
    Rectangle {
        id: base
        anchors.fill: parent
        anchors.leftMargin: 2
        anchors.rightMargin: 2
        radius: 8
        color: ApptLook.statusTint(card.status, card.isDark)
        border.width: 1
        border.color: Theme.withAlpha(Theme.border, 0.6)
        clip: true

        Rectangle {
            objectName: "apptBlockStripe"
            width: 4
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            color: card.conflict ? Theme.apptConflict : card.statusColour
        }

        Column {
            id: lines
            x: 4 + card.leftInset
            y: card.verticalInset
            width: Math.max(0, card.w - 4 - 4 - card.leftInset - card.rightInset)
            spacing: 0

            Text {
                objectName: "apptBlockTime"
                visible: card.timeLineShown
                width: parent.width
                bottomPadding: 3
                leftPadding: card.conflictIndent
                text: card.timeText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                lineHeight: 1.15
                color: Theme.mutedText
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }

            // The marks beside the name are made only when they show: a day holds hundreds of cards.
            Row {
                id: nameRow
                width: parent.width
                spacing: 4
                readonly property real chipsWidth: (rescheduleBadge.active ? 18 : 0) + (depositChip.active ? depositChip.width + 4 : 0)
                                                   + (partyBadge.active ? partyBadge.width + 4 : 0)
                                                   + (vipMark.active ? 18 : 0) + (alertMark.active ? 18 : 0)
                Text {
                    id: nameLine
                    objectName: "apptBlockName"
                    width: Math.max(0, nameRow.width - nameRow.chipsWidth)
                    leftPadding: card.timeLineShown ? 0 : card.conflictIndent
                    text: card.serviceLineShown || card.services.length === 0
                          ? card.people : card.people + " · " + card.services
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                    lineHeight: 1.15
                    color: card.nameColour
                    font.pixelSize: card.nameSize
                    font.weight: Font.DemiBold
                    font.strikeout: card.struck
                }
                Loader {
                    id: rescheduleBadge
                    active: card.chips.reschedule === true
                    visible: active
                    anchors.verticalCenter: nameLine.verticalCenter
                    // The marks are made only when shown; their values are bound in once made.
                    sourceComponent: ApptPendingRescheduleBadge { size: 14 }
                    onLoaded: {
                        rescheduleBadge.item.pending = Qt.binding(() => card.pendingReschedule)
                    }
                }
                Loader {
                    id: depositChip
                    active: card.chips.deposit !== "none"
                    visible: active
                    anchors.verticalCenter: nameLine.verticalCenter
                    sourceComponent: DepositStatusBadge { objectName: "apptBlockDeposit"; compact: true }
                    onLoaded: {
                        depositChip.item.status = Qt.binding(() => card.depositStatus)
                        depositChip.item.iconSize = Qt.binding(() => card.chips.deposit === "icon" ? 14 : 0)
                        // The pill shares the row with the name, a third of it at most.
                        const badge = depositChip.item
                        badge.width = Qt.binding(() => card.chips.deposit === "pill" ? Math.min(badge.implicitWidth, nameRow.width / 3) : badge.implicitWidth)
                    }
                }
                Loader {
                    id: partyBadge
                    active: card.chips.party === true
                    visible: active
                    anchors.verticalCenter: nameLine.verticalCenter
                    sourceComponent: PartySizeBadge { objectName: "apptBlockParty"; size: 11 }
                    onLoaded: {
                        partyBadge.item.count = Qt.binding(() => card.partySize)
                    }
                }
                Loader {
                    id: vipMark
                    active: card.chips.vip === true
                    visible: active
                    anchors.verticalCenter: nameLine.verticalCenter
                    sourceComponent: AppIcon { objectName: "apptBlockVip"; name: "heart"; filled: true; size: 14; color: Theme.apptVip }
                }
                Loader {
                    id: alertMark
                    active: card.chips.alert === true
                    visible: active
                    anchors.verticalCenter: nameLine.verticalCenter
                    sourceComponent: AppIcon { objectName: "apptBlockAlert"; name: "warning"; size: 14; color: Theme.apptConflict }
                }
            }

            Text {
                objectName: "apptBlockServices"
                visible: card.serviceLineShown && card.services.length > 0
                topPadding: 2
                width: parent.width
                text: card.services
                textFormat: Text.PlainText
                maximumLineCount: card.serviceLines
                // Whole words to a line: a narrow lane breaks between services, not inside a name.
                wrapMode: card.serviceLines > 1 ? Text.WordWrap : Text.NoWrap
                elide: card.serviceLines > 1 ? Text.ElideRight : Text.ElideNone
                clip: card.serviceLines === 1
                lineHeight: 1.15
                color: card.serviceColour
                font.pixelSize: card.serviceSize
                font.strikeout: card.struck
            }
        }

        // The processing part, when the staff member is free while the service works.
        Loader {
            id: hatchLoader
            active: card.hatchHeight > 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 2
            anchors.rightMargin: 2
            height: card.hatchHeight
            sourceComponent: Canvas {
                id: hatch
                objectName: "apptBlockHatch"
                property color ink
                onInkChanged: requestPaint()
                onWidthChanged: requestPaint()
                onHeightChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.strokeStyle = Theme.withAlpha(ink, 0.30)
                    ctx.lineWidth = 1.5
                    ctx.beginPath()
                    for (let x = -height; x < width + height; x += 8) {
                        ctx.moveTo(x, 0)
                        ctx.lineTo(x + height, height)
                    }
                    ctx.stroke()
                }
                ToolTip.visible: hatchHover.containsMouse
                ToolTip.text: Loc.tr3("Processing", "處理中", "处理中")
                MouseArea { id: hatchHover; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
            }
            onLoaded: {
                hatchLoader.item.ink = Qt.binding(() => card.statusColour)
            }
        }
    }

    MouseArea {
        id: tapArea
        objectName: "apptBlockTap"
        anchors.fill: parent
        onClicked: card.tapped()
    }

    Loader {
        active: card.conflict
        x: 6
        y: 5
        sourceComponent: AppIcon {
            objectName: "apptBlockConflict"
            name: "warning"
            size: 14
            color: Theme.apptConflict
            ToolTip.visible: conflictHover.containsMouse
            ToolTip.text: Loc.tr3("Conflicts with another appointment", "與其他預約衝突", "与其他预约冲突")
            MouseArea { id: conflictHover; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
        }
    }

    // The focus ring of an appointment the calendar was asked to show.
    Rectangle {
        objectName: "apptBlockFocusRing"
        anchors.fill: parent
        anchors.leftMargin: 2
        anchors.rightMargin: 2
        radius: 8
        color: Theme.clear
        border.width: 2.5
        border.color: Theme.accent
        visible: opacity > 0
        opacity: card.highlighted ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
    }

    Loader {
        id: cornerMarksLoader
        active: card.cornerMarks > 0
        y: 5
        x: card.w - width - 6
        sourceComponent: Row {
            id: cornerMarks
            objectName: "apptBlockCornerMarks"
            property bool series: false
            property bool multiStaff: false
            property color ink
            spacing: 2
            AppIcon {
                objectName: "apptBlockSeries"
                visible: cornerMarks.series
                name: "repeat"
                size: 14
                color: Theme.withAlpha(cornerMarks.ink, 0.85)
                ToolTip.visible: seriesHover.containsMouse
                ToolTip.text: Loc.tr3("Recurring appointment", "重複預約", "重复预约")
                MouseArea { id: seriesHover; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
            }
            AppIcon {
                objectName: "apptBlockMultiStaff"
                visible: cornerMarks.multiStaff
                name: "people"
                size: 14
                color: Theme.withAlpha(cornerMarks.ink, 0.85)
                ToolTip.visible: staffHover.containsMouse
                ToolTip.text: Loc.tr3("Multi-staff appointment", "跨員工預約", "跨员工预约")
                MouseArea { id: staffHover; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
            }
        }
        onLoaded: {
            cornerMarksLoader.item.series = Qt.binding(() => card.seriesShown)
            cornerMarksLoader.item.multiStaff = Qt.binding(() => card.multiStaffShown)
            cornerMarksLoader.item.ink = Qt.binding(() => card.statusColour)
        }
    }
}
