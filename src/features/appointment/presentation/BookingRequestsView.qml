pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The inbox: the title with the pending count, the Pending / Closed toggle, and the list shown.
Item {
    id: view
    required property BookingRequestsViewModel vm
    readonly property var texts: view.vm.texts

    Column {
        id: top
        anchors { left: parent.left; right: parent.right; top: parent.top }
        spacing: Ui.h(10)
        Row {
            spacing: Ui.w(8)
            AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "inbox"; color: Theme.accent; size: Ui.r(22) }
            Text {
                objectName: "bookingRequestsTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: view.texts.title
                textFormat: Text.PlainText
                color: Theme.primaryText
                font: Theme.font("sheetTitle", Ui.sx)
            }
            RequestPill {
                objectName: "bookingRequestsCount"
                anchors.verticalCenter: parent.verticalCenter
                visible: view.vm.pendingCount > 0
                iconName: "clock"
                label: view.vm.countText
                tone: Theme.accent
            }
        }
        Row {
            spacing: Ui.w(8)
            Repeater {
                model: [false, true]
                delegate: Rectangle {
                    id: chip
                    required property bool modelData
                    readonly property bool selected: chip.modelData === view.vm.showClosed
                    objectName: chip.modelData ? "bookingRequestsClosedTab" : "bookingRequestsPendingTab"
                    width: label.implicitWidth + 2 * Ui.w(14)
                    height: Ui.h(34)
                    radius: height / 2
                    color: chip.selected ? Theme.withAlpha(Theme.accent, 0.15) : Theme.clear
                    border.width: 1
                    border.color: chip.selected ? Theme.withAlpha(Theme.accent, 0.4) : Theme.border
                    Text {
                        id: label
                        anchors.centerIn: parent
                        text: chip.modelData ? view.texts.closedTab : view.texts.pendingTab
                        textFormat: Text.PlainText
                        color: chip.selected ? Theme.accent : Theme.secondaryText
                        font: Theme.font(chip.selected ? "labelStrong" : "labelMedium", Ui.sx)
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: chip.modelData ? view.vm.selectClosed() : view.vm.selectPending()
                    }
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.divider }
    }

    Item {
        id: bodyArea
        anchors { left: parent.left; right: parent.right; top: top.bottom; bottom: parent.bottom; topMargin: Ui.h(10) }

        // Pending
        BusyIndicator {
            anchors.centerIn: parent
            visible: !view.vm.showClosed && view.vm.pendingLoading
            running: visible
        }
        Text {
            objectName: "bookingRequestsPendingMessage"
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(24) }
            visible: !view.vm.showClosed && view.vm.pendingMessage.length > 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: view.vm.pendingMessage
            textFormat: Text.PlainText
            color: Theme.secondaryText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        Column {
            objectName: "bookingRequestsEmpty"
            anchors.centerIn: parent
            visible: !view.vm.showClosed && view.vm.pendingEmpty
            spacing: Ui.h(8)
            AppIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "inbox"; color: Theme.mutedText; size: Ui.r(48) }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: view.texts.empty
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("bodyLarge", Ui.sx)
            }
        }
        ListView {
            objectName: "bookingRequestsPendingList"
            anchors.fill: parent
            visible: !view.vm.showClosed
            clip: true
            spacing: Ui.h(8)
            boundsBehavior: Flickable.StopAtBounds
            model: view.vm.pendingRows
            delegate: Column {
                id: entry
                required property var row
                width: ListView.view ? ListView.view.width : 0
                Repeater {
                    model: entry.row.kind === "error" ? [entry.row] : []
                    delegate: Text {
                        required property var modelData
                        width: entry.width
                        topPadding: Ui.h(12)
                        bottomPadding: Ui.h(12)
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: modelData.text
                        textFormat: Text.PlainText
                        color: Theme.secondaryText
                        font: Theme.font("bodyMedium", Ui.sx)
                    }
                }
                Repeater {
                    model: entry.row.kind === "reschedule" ? [entry.row] : []
                    delegate: CustomerRescheduleRow {
                        required property var modelData
                        width: entry.width
                        row: modelData
                        texts: view.texts
                        onAcceptTapped: view.vm.acceptNewTime(modelData.requestId)
                        onKeepTapped: view.vm.keepOriginal(modelData.requestId)
                    }
                }
                Repeater {
                    model: entry.row.kind === "request" ? [entry.row] : []
                    delegate: BookingRequestRow {
                        required property var modelData
                        width: entry.width
                        row: modelData
                        texts: view.texts
                        onAcceptTapped: view.vm.accept(modelData.id)
                        onRejectTapped: view.vm.reject(modelData.id)
                    }
                }
            }
        }

        // Closed
        BusyIndicator {
            anchors.centerIn: parent
            visible: view.vm.showClosed && view.vm.closedLoading
            running: visible
        }
        Text {
            objectName: "bookingRequestsClosedMessage"
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(24) }
            visible: view.vm.showClosed && view.vm.closedMessage.length > 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: view.vm.closedMessage
            textFormat: Text.PlainText
            color: Theme.secondaryText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        ListView {
            objectName: "bookingRequestsClosedList"
            anchors.fill: parent
            visible: view.vm.showClosed
            clip: true
            spacing: Ui.h(8)
            boundsBehavior: Flickable.StopAtBounds
            model: view.vm.closedRows
            delegate: ClosedRequestRow {
                width: ListView.view ? ListView.view.width : 0
                texts: view.texts
            }
        }
    }
}
