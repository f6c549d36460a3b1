import QtQuick
import Glimmerpad

// One key figure: its title and icon (a dot when it asks for attention, a chevron when it opens
// something), the value large, an optional progress bar, caption and note.
Rectangle {
    id: card
    property string title
    property string icon
    property string value
    property string caption
    // Below 0: no bar.
    property real progress: -1
    property string note
    property bool showDot: false
    property bool warning: false
    property bool tappable: false
    signal tapped()

    readonly property color accentColour: warning ? Theme.dashboardWarning : Theme.dashboardAccent

    implicitHeight: Math.max(Ui.h(100), body.implicitHeight + Ui.h(14) * 2)
    radius: Ui.r(16)
    color: Theme.translucentCardFill
    border.width: 1
    border.color: Theme.cardOutline
    scale: area.pressed ? 0.98 : 1

    Column {
        id: body
        x: Ui.w(14); y: Ui.h(14)
        width: card.width - Ui.w(14) * 2
        spacing: Ui.h(6)
        Row {
            objectName: "kpi_card_header_row"
            width: parent.width
            spacing: Ui.w(6)
            Text {
                objectName: "kpiTitle"
                width: parent.width - iconBox.width - dot.width - chevron.width - parent.spacing * 3
                anchors.verticalCenter: parent.verticalCenter
                text: card.title; textFormat: Text.PlainText; elide: Text.ElideRight
                color: Theme.mutedText; font: Theme.font("captionStrong", Ui.sx)
            }
            AppIcon {
                id: iconBox
                anchors.verticalCenter: parent.verticalCenter
                name: card.icon; size: Ui.r(16); color: card.accentColour
            }
            Rectangle {
                id: dot
                objectName: "kpiDot"
                anchors.verticalCenter: parent.verticalCenter
                visible: card.showDot
                width: card.showDot ? Ui.r(8) : 0; height: Ui.r(8); radius: Ui.r(4)
                color: card.accentColour
            }
            AppIcon {
                id: chevron
                objectName: "kpiChevron"
                anchors.verticalCenter: parent.verticalCenter
                visible: card.tappable
                width: card.tappable ? Ui.r(16) : 0
                name: "chevron-right"; size: Ui.r(16); color: Theme.mutedText
            }
        }
        Text {
            objectName: "kpiValue"
            width: parent.width
            text: card.value; textFormat: Text.PlainText; elide: Text.ElideRight
            color: Theme.primaryText; font: Theme.font("figureBold", Ui.sx)
        }
        Rectangle {
            objectName: "kpiProgress"
            visible: card.progress >= 0
            width: parent.width; height: Ui.h(5); radius: height / 2
            color: Theme.withAlpha(card.accentColour, 0.15)
            Rectangle {
                objectName: "kpiProgressFill"
                width: parent.width * Math.max(0, Math.min(1, card.progress)); height: parent.height; radius: parent.radius
                color: card.accentColour
            }
        }
        Text {
            objectName: "kpiCaption"
            visible: card.caption.length > 0
            width: parent.width
            topPadding: card.progress >= 0 ? 0 : Ui.h(2)
            text: card.caption; textFormat: Text.PlainText; elide: Text.ElideRight
            color: Theme.secondaryText; font: Theme.font("caption", Ui.sx)
        }
        Text {
            objectName: "kpiNote"
            visible: card.note.length > 0
            width: parent.width
            text: card.note; textFormat: Text.PlainText; elide: Text.ElideRight
            color: card.warning ? card.accentColour : Theme.mutedText; font: Theme.font("caption", Ui.sx)
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: card.tappable
        onClicked: card.tapped()
    }
}
