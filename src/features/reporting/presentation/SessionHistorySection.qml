pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The store's latest cash sessions, newest first: the business date, the opening and closing times,
// who closed it, the sales and whether it is open; a tap opens that session's close-out to read.
Column {
    id: section
    // The SessionHistoryModel the reports screen was given.
    required property var history
    readonly property string status: history ? history.state : "loading"
    readonly property var rows: history ? history.rows : []
    width: parent ? parent.width : implicitWidth
    spacing: Ui.h(12)

    ReportSectionHeader {
        objectName: "sessionHistoryHeader"
        title: Loc.tr3("Close-out history", "結班記錄", "结班记录")
        icon: "receipt"
    }

    Column {
        objectName: "sessionHistoryLoading"
        width: section.width
        visible: section.status === "loading"
        Repeater {
            model: 4
            delegate: Item {
                width: section.width
                height: Ui.h(14) + 2 * Ui.h(6)
                Skeleton { anchors.left: parent.left; anchors.verticalCenter: parent.verticalCenter; width: Ui.w(160); height: Ui.h(14) }
                Skeleton { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; width: Ui.w(80); height: Ui.h(14) }
            }
        }
    }

    ReportErrorState {
        visible: section.status === "failed"
        width: section.width
        onRetry: section.history.retry()
    }

    Text {
        objectName: "sessionHistoryEmpty"
        visible: section.status === "ready" && section.rows.length === 0
        width: section.width
        topPadding: Ui.h(32)
        bottomPadding: Ui.h(32)
        leftPadding: Ui.w(16)
        rightPadding: Ui.w(16)
        horizontalAlignment: Text.AlignHCenter
        text: Loc.tr3("No close-outs yet", "尚無結班記錄", "尚无结班记录")
        color: Theme.reportMuted
        font: Theme.font("bodyMediumItalic", Ui.sx)
    }

    ReportGlassCard {
        id: card
        visible: section.status === "ready" && section.rows.length > 0
        width: section.width
        Column {
            width: card.width
            Repeater {
                model: section.rows
                delegate: Rectangle {
                    id: row
                    required property var modelData
                    required property int index
                    readonly property bool last: index === section.rows.length - 1
                    objectName: "sessionRow-" + index
                    width: card.width
                    height: Math.max(Ui.h(56), texts.implicitHeight + Ui.h(20))
                    color: tap.pressed ? Theme.pressedFill : Theme.clear
                    Column {
                        id: texts
                        x: Ui.w(16)
                        width: (parent.width - Ui.w(32)) * 0.6
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: Ui.h(2)
                        Text {
                            text: row.modelData.date
                            textFormat: Text.PlainText
                            color: Theme.reportInk
                            font: Theme.font("bodyCompactBold", Ui.sx)
                        }
                        Text {
                            text: row.modelData.span
                            textFormat: Text.PlainText
                            color: Theme.reportMuted
                            font: Theme.font("caption", Ui.sx)
                        }
                        Text {
                            visible: text.length > 0
                            width: parent.width
                            text: row.modelData.closedBy
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.reportMuted
                            font: Theme.font("caption", Ui.sx)
                        }
                    }
                    Column {
                        anchors.right: chevron.left
                        anchors.rightMargin: Ui.w(8)
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: Ui.h(4)
                        Text {
                            anchors.right: parent.right
                            text: row.modelData.amount
                            textFormat: Text.PlainText
                            color: Theme.reportBody
                            font: Theme.font("titleSmall", Ui.sx)
                        }
                        Rectangle {
                            objectName: "sessionStatus"
                            anchors.right: parent.right
                            readonly property color tone: row.modelData.open ? Theme.reportPositive : Theme.reportMuted
                            width: status.implicitWidth + Ui.w(10)
                            height: status.implicitHeight + Ui.h(4)
                            radius: Ui.r(4)
                            color: Theme.withAlpha(tone, 0.15)
                            Text {
                                id: status
                                anchors.centerIn: parent
                                text: row.modelData.status
                                textFormat: Text.PlainText
                                color: parent.tone
                                font: Theme.font("badgeBold", Ui.sx)
                            }
                        }
                    }
                    AppIcon {
                        id: chevron
                        anchors.right: parent.right
                        anchors.rightMargin: Ui.w(12)
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron-right"
                        size: Ui.r(18)
                        color: Theme.reportMuted
                    }
                    Rectangle {
                        visible: !row.last
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Theme.reportHairline
                    }
                    MouseArea {
                        id: tap
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: section.history.openSession(row.index)
                    }
                }
            }
        }
    }
}
