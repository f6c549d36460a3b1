pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// Under the selected customer's tile: the last visits, the services they often have (a tap adds one)
// and the staff they prefer.
Item {
    id: panel
    objectName: "checkinHistoryPanel"
    required property WalkInCheckInViewModel vm
    readonly property color faded: Theme.withAlpha(Theme.primaryText, 0.4)
    implicitHeight: body.implicitHeight + Ui.h(24)
    clip: true

    Rectangle {
        anchors.fill: parent; anchors.topMargin: Ui.h(4)
        radius: Ui.r(12)
        color: Theme.panelBackground
        border.width: 1; border.color: Theme.cardOutline
    }
    Behavior on height { enabled: Theme.animateChanges; NumberAnimation { duration: 260; easing.type: Easing.OutCubic } }

    component SectionHeader: Row {
        property string icon
        property string title
        spacing: Ui.w(6)
        KitText { text: parent.icon; color: Theme.accent; textStyle: "chip"; anchors.verticalCenter: parent.verticalCenter }
        KitText {
            text: parent.title.toUpperCase()
            color: panel.faded; textStyle: "overline"
        }
    }
    component TintChip: Rectangle {
        id: tintChip
        property string label
        property bool tappable: false
        property bool greyed: false
        signal tapped()
        height: Ui.h(26); width: chipRow.implicitWidth + Ui.w(16); radius: height / 2
        color: greyed ? Theme.withAlpha(Theme.primaryText, 0.06) : Theme.withAlpha(Theme.accent, Theme.dark ? 0.18 : 0.1)
        border.width: 1
        border.color: greyed ? Theme.withAlpha(Theme.primaryText, 0.15) : Theme.withAlpha(Theme.accent, 0.3)
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: Ui.w(4)
            KitText { visible: tintChip.tappable; text: "+"; color: Theme.accent; textStyle: "captionBold" }
            KitText {
                text: tintChip.label
                color: tintChip.greyed ? Theme.withAlpha(Theme.primaryText, 0.35) : Theme.accent
                textStyle: "caption"
            }
        }
        MouseArea { anchors.fill: parent; enabled: parent.tappable; onClicked: parent.tapped() }
    }

    Column {
        id: body
        x: Ui.w(12); y: Ui.h(14)
        width: parent.width - Ui.w(24)
        spacing: Ui.h(8)

        KitText {
            objectName: "checkinHistoryStatus"
            visible: panel.vm.historyState === WalkInCheckInViewModel.HistoryLoading
                     || panel.vm.historyState === WalkInCheckInViewModel.HistoryFailed
            text: panel.vm.historyState === WalkInCheckInViewModel.HistoryFailed
                  ? Loc.tr3("Couldn't load history", "無法載入記錄", "无法载入记录")
                  : Loc.tr3("Loading history…", "正在載入記錄…", "正在载入记录…")
            color: panel.faded; textStyle: "caption"
        }

        readonly property bool ready: panel.vm.historyState === WalkInCheckInViewModel.HistoryReady
        readonly property bool nothing: ready && panel.vm.historyVisits.length === 0
                                        && panel.vm.historyFrequent.length === 0 && panel.vm.historyStaff.length === 0

        SectionHeader {
            visible: body.ready && (panel.vm.historyVisits.length > 0 || body.nothing)
            icon: "◷"; title: Loc.tr3("Recent Visits", "最近到訪", "最近到访")
        }
        KitText {
            visible: body.nothing
            text: Loc.tr3("No visit history", "無到訪記錄", "无到访记录")
            color: panel.faded; textStyle: "caption"
        }
        Repeater {
            model: body.ready ? panel.vm.historyVisits : []
            delegate: Item {
                id: visit
                required property var modelData
                objectName: "checkinHistoryVisit"
                width: body.width; height: Ui.h(38)
                Rectangle {
                    id: bar
                    width: Ui.w(3); height: parent.height; radius: width / 2
                    color: Theme.divider
                }
                KitText {
                    id: amount
                    anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                    text: visit.modelData.amount
                    color: Theme.accent; textStyle: "bodyBold"
                }
                Column {
                    anchors.left: bar.right; anchors.leftMargin: Ui.w(8); anchors.right: amount.left; anchors.rightMargin: Ui.w(8)
                    anchors.verticalCenter: parent.verticalCenter
                    KitText {
                        width: parent.width; elide: Text.ElideRight; maximumLineCount: 1
                        text: visit.modelData.headline
                        color: Theme.primaryText; textStyle: "caption"
                    }
                    KitText {
                        width: parent.width; elide: Text.ElideRight; maximumLineCount: 1
                        text: visit.modelData.staff
                        color: Theme.mutedText; textStyle: "chip"
                    }
                }
            }
        }

        SectionHeader {
            visible: body.ready && panel.vm.historyFrequent.length > 0
            icon: "★"; title: Loc.tr3("Frequent Services", "常做服務", "常做服务")
        }
        Flow {
            visible: body.ready && panel.vm.historyFrequent.length > 0
            width: body.width; spacing: Ui.w(6)
            Repeater {
                model: body.ready ? panel.vm.historyFrequent : []
                delegate: TintChip {
                    id: frequentChip
                    required property var modelData
                    objectName: "checkinFrequent-" + frequentChip.modelData.name
                    label: frequentChip.modelData.name
                    tappable: frequentChip.modelData.serviceId >= 0
                    greyed: frequentChip.modelData.serviceId < 0
                    onTapped: panel.vm.addFrequentService(frequentChip.modelData.serviceId)
                }
            }
        }

        SectionHeader {
            visible: body.ready && panel.vm.historyStaff.length > 0
            icon: "●"; title: Loc.tr3("Preferred Staff", "偏好員工", "偏好员工")
        }
        Flow {
            visible: body.ready && panel.vm.historyStaff.length > 0
            width: body.width; spacing: Ui.w(6)
            Repeater {
                model: body.ready ? panel.vm.historyStaff : []
                delegate: TintChip { required property var modelData; label: modelData }
            }
        }
    }
}
