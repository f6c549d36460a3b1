pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The waitlist: the waiting and offered clients, oldest first. A waiting client can be offered the
// next slot at once or removed from the list (after a question); an offered one shows its chip.
Rectangle {
    id: screen
    objectName: "waitlistScreen"
    required property WaitlistScreenViewModel vm
    color: Theme.pageBackground

    Text {
        id: title
        x: Ui.w(24)
        y: Ui.h(20)
        text: Loc.tr3("Waitlist", "候位名單", "候位名单")
        color: Theme.text
        font: Theme.font("titleLarge", Ui.sx)
    }

    BusyIndicator {
        objectName: "waitlistSpinner"
        anchors.centerIn: parent
        visible: !screen.vm.loaded && !screen.vm.query.failed
        running: visible
    }
    Text {
        objectName: "waitlistError"
        anchors.centerIn: parent
        width: parent.width - Ui.w(48)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        visible: !screen.vm.loaded && screen.vm.query.failed
        text: screen.vm.query.errorText
        textFormat: Text.PlainText
        color: Theme.error
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Text {
        objectName: "waitlistEmpty"
        anchors.centerIn: parent
        visible: screen.vm.loaded && screen.vm.entries.length === 0
        text: Loc.tr3("No clients on the waitlist", "候位名單上沒有顧客", "候位名单上没有顾客")
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }

    ListView {
        id: list
        objectName: "waitlistList"
        anchors.top: title.bottom
        anchors.topMargin: Ui.h(16)
        anchors.bottom: parent.bottom
        x: Ui.w(24)
        width: parent.width - Ui.w(48)
        clip: true
        visible: screen.vm.loaded && screen.vm.entries.length > 0
        model: screen.vm.entries
        delegate: Item {
            id: tile
            required property var modelData
            required property int index
            objectName: "waitlistEntry-" + modelData.id
            width: ListView.view.width
            height: Ui.h(72)
            readonly property color statusColor: modelData.offered ? Theme.accent : Theme.mutedText

            Rectangle {
                id: avatar
                anchors.left: parent.left
                anchors.leftMargin: Ui.w(8)
                anchors.verticalCenter: parent.verticalCenter
                width: Ui.r(40)
                height: width
                radius: width / 2
                color: Theme.withAlpha(tile.statusColor, 0.15)
                AppIcon { anchors.centerIn: parent; name: "people"; size: Ui.r(20); color: tile.statusColor }
            }
            Column {
                anchors.left: avatar.right
                anchors.leftMargin: Ui.w(16)
                anchors.right: actions.left
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    text: tile.modelData.title
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("listTitle", Ui.sx)
                }
                Text {
                    text: tile.modelData.subtitle
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("caption", Ui.sx)
                }
            }
            Row {
                id: actions
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: Ui.w(8)
                Text {
                    objectName: "waitlistOffer-" + tile.modelData.id
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !tile.modelData.offered
                    text: Loc.tr3("Offer Now", "立即通知", "立即通知")
                    color: Theme.accent
                    font: Theme.font("textButton", Ui.sx)
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -Ui.r(12)
                        onClicked: screen.vm.offer(tile.modelData.id)
                    }
                }
                IconActionButton {
                    objectName: "waitlistRemove-" + tile.modelData.id
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !tile.modelData.offered
                    iconName: "close"
                    onTapped: screen.vm.remove(tile.modelData.id)
                }
                Rectangle {
                    objectName: "waitlistOffered-" + tile.modelData.id
                    anchors.verticalCenter: parent.verticalCenter
                    visible: tile.modelData.offered
                    width: chipText.implicitWidth + Ui.w(20)
                    height: Ui.h(28)
                    radius: height / 2
                    color: Theme.withAlpha(tile.statusColor, 0.15)
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: Loc.tr3("Offered", "已通知", "已通知")
                        color: tile.statusColor
                        font: Theme.font("chip", Ui.sx)
                    }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.divider
                visible: tile.index < list.count - 1
            }
        }
    }
}
