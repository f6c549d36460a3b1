import QtQuick
import Glimmerpad

// The confirmation of an appointment check-in: who, when, what, and the booking's notes.
KitDialog {
    id: dialog
    objectName: "appointmentCheckInDialog"
    property string customerName
    property int partySize: 1
    property string timeRange
    property var lines: []
    property string notes
    title: Loc.tr3("Check in customer?", "確認報到?", "确认报到?")
    panelWidth: Ui.w(440)

    Row {
        spacing: Ui.w(8)
        KitText {
            text: dialog.customerName
            color: Theme.primaryText; textStyle: "priceLarge"
        }
        PartySizeBadge { count: dialog.partySize; visible: dialog.partySize > 1; anchors.verticalCenter: parent.verticalCenter }
    }
    Row {
        spacing: Ui.w(6)
        AppIcon { name: "clock"; size: Ui.r(15); color: Theme.secondaryText; anchors.verticalCenter: parent.verticalCenter }
        KitText {
            text: dialog.timeRange
            color: Theme.secondaryText; textStyle: "bodyCompact"
        }
    }
    Repeater {
        model: dialog.lines
        delegate: KitText {
            required property var modelData
            width: parent ? parent.width : 0
            maximumLineCount: 2; wrapMode: Text.Wrap; elide: Text.ElideRight
            text: "✂ " + modelData
            color: Theme.primaryText; textStyle: "bodyCompact"
        }
    }
    Rectangle {
        visible: dialog.notes.length > 0
        width: parent.width; height: visible ? notesText.implicitHeight + Ui.h(16) : 0; radius: Ui.r(8)
        color: Theme.softAccentFill
        KitText {
            id: notesText
            anchors.fill: parent; anchors.margins: Ui.w(8)
            wrapMode: Text.Wrap
            text: dialog.notes
            color: Theme.secondaryText; textStyle: "bodyMedium"
        }
    }
    DialogActionsRow {
        width: parent.width
        secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
        primaryLabel: Loc.tr3("Check In", "報到", "报到")
        secondaryName: "appointmentCheckInCancel"
        primaryName: "appointmentCheckInConfirm"
        onSecondaryClicked: dialog.answer(false)
        onPrimaryClicked: dialog.answer(true)
    }
}
