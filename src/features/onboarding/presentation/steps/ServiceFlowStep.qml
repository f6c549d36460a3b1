pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// Step 3 of a new store: how the shop runs. A mode sets both switches; a switch changes only its
// own, and the card whose switches match stays selected.
Flickable {
    id: step
    objectName: "serviceFlowStep"
    required property OnboardingScreenViewModel vm

    contentWidth: width
    contentHeight: column.implicitHeight + Ui.h(24)
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    component SwitchRow: Item {
        id: row
        property string title
        property string line
        property bool value
        signal toggled()
        width: parent ? parent.width : 0
        height: Math.max(texts.implicitHeight, toggle.height) + Ui.h(24)
        Column {
            id: texts
            anchors.left: parent.left
            anchors.right: toggle.left
            anchors.rightMargin: Ui.w(16)
            anchors.verticalCenter: parent.verticalCenter
            spacing: Ui.h(4)
            KitText {
                width: parent.width
                wrapMode: Text.WordWrap
                text: row.title
                textStyle: "firstRunStep"
                color: Theme.firstRunTitle
            }
            KitText {
                width: parent.width
                wrapMode: Text.WordWrap
                text: row.line
                textStyle: "firstRunBody"
                color: Theme.firstRunSubtitle
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: row.toggled()
        }
        OnboardingToggle {
            id: toggle
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            value: row.value
            onTapped: row.toggled()
        }
    }

    Column {
        id: column
        width: step.width
        spacing: Ui.h(20)

        OnboardingStepHeader {
            width: parent.width
            title: "03 " + Loc.tr3("How does your shop run?", "你的店怎麼運作？", "你的店怎么运作？")
            subtitle: Loc.tr3("This helps Brimvale AI set up appointments, queues, staff assignment, and checkout. You can always adjust this later in Settings.",
                              "這能幫助 Brimvale AI 設定預約、排隊、技師分配與結帳。之後隨時可以在「設定」中調整。",
                              "这能帮助 Brimvale AI 设置预约、排队、技师分配与结账。之后随时可以在「设置」中调整。")
        }
        Row {
            id: cards
            width: parent.width
            spacing: Ui.w(16)
            readonly property real cardWidth: (width - 2 * spacing) / 3
            Repeater {
                model: [
                    { id: "walkInQueue", icon: "people",
                      title: Loc.tr3("Walk-in Queue", "現場排隊", "现场排队"),
                      body: Loc.tr3("Clients join a physical or virtual line-up upon arrival. Best for fast-turnaround salons.",
                                    "客人抵達後加入實體或線上排隊，適合快速週轉的店家。", "客人抵达后加入实体或线上排队，适合快速周转的店家。") },
                    { id: "directSeatPrep", icon: "chair",
                      title: Loc.tr3("Direct Seat & Prep", "先帶位再準備", "先带位再准备"),
                      body: Loc.tr3("Assign clients directly to styling stations as they arrive. Great for high-touch custom spaces.",
                                    "客人一到就直接帶位到工作站，適合注重專屬空間的店家。", "客人一到就直接带位到工作站，适合注重专属空间的店家。") },
                    { id: "appointmentOnly", icon: "calendar-check",
                      title: Loc.tr3("Appointment-only", "僅預約制", "仅预约制"),
                      body: Loc.tr3("Manage strictly pre-booked client calendars and scheduled slots. Optimized for advanced treatments and individual focus slots.",
                                    "完全以預約為主的行事曆與時段管理，適合進階療程與專注服務。", "完全以预约为主的日历与时段管理，适合进阶疗程与专注服务。") }
                ]
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    readonly property bool selected: step.vm.selectedMode === modelData.id
                    objectName: "serviceMode_" + modelData.id
                    width: cards.cardWidth
                    height: Math.max(Ui.h(250), body.y + body.implicitHeight + Ui.h(20))
                    radius: Ui.r(14)
                    color: Theme.firstRunCard
                    border.width: selected ? 2 : 1
                    border.color: selected ? Theme.firstRunIndigo : Theme.firstRunMist
                    Behavior on border.color { ColorAnimation { duration: 180 } }
                    Rectangle {
                        id: band
                        x: 1
                        y: 1
                        width: parent.width - 2
                        height: Ui.h(110)
                        radius: Ui.r(13)
                        color: Theme.firstRunHaze
                        AppIcon {
                            anchors.centerIn: parent
                            name: card.modelData.icon
                            size: Ui.r(44)
                            color: card.selected ? Theme.firstRunIndigo : Theme.firstRunMuted
                        }
                        Rectangle {
                            objectName: "serviceModeCheck"
                            visible: card.selected
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: Ui.r(10)
                            width: Ui.r(24)
                            height: width
                            radius: width / 2
                            color: Theme.firstRunIndigo
                            FigmaStrokeIcon {
                                anchors.centerIn: parent
                                width: Ui.r(14)
                                height: width
                                pathData: "M11.6662 3.5L5.25017 9.9162L2.3338 6.99975"
                                viewBox: Qt.size(14, 14)
                                color: Theme.onBrand
                            }
                        }
                    }
                    KitText {
                        id: title
                        x: Ui.w(16)
                        y: band.height + Ui.h(16)
                        width: parent.width - Ui.w(32)
                        wrapMode: Text.WordWrap
                        text: card.modelData.title
                        textStyle: "firstRunStep"
                        color: Theme.firstRunTitle
                    }
                    KitText {
                        id: body
                        x: Ui.w(16)
                        y: title.y + title.implicitHeight + Ui.h(8)
                        width: parent.width - Ui.w(32)
                        wrapMode: Text.WordWrap
                        text: card.modelData.body
                        textStyle: "firstRunBody"
                        color: Theme.firstRunBody
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: step.vm.applyMode(card.modelData.id)
                    }
                }
            }
        }
        Row {
            width: parent.width
            spacing: Ui.w(12)
            KitText {
                id: divider
                text: Loc.tr3("Optional Configurations", "選填設定", "选填设置")
                textStyle: "firstRunSmall"
                color: Theme.firstRunSubtitle
            }
            Rectangle {
                anchors.verticalCenter: divider.verticalCenter
                width: parent.width - divider.width - parent.spacing
                height: 1
                color: Theme.firstRunMist
            }
        }
        SwitchRow {
            objectName: "serviceAutoAssign"
            title: Loc.tr3("Auto-assign technician", "自動分配技師", "自动分配技师")
            line: Loc.tr3("Automatically assign walk-in clients to the next available qualified technician.",
                          "自動將現場客人分配給下一位有空且符合資格的技師。", "自动将现场客人分配给下一位有空且符合资格的技师。")
            value: step.vm.autoAssignStaff
            onToggled: step.vm.toggleAutoAssign()
        }
        SwitchRow {
            objectName: "serviceAutoStart"
            title: Loc.tr3("Start service immediately", "直接開始服務", "直接开始服务")
            line: Loc.tr3("Skip the waiting list and move clients directly to active service after check-in.",
                          "略過等待名單，客人報到後直接進入服務中。", "略过等待名单，客人报到后直接进入服务中。")
            value: step.vm.autoStartService
            onToggled: step.vm.toggleAutoStart()
        }
    }
}
