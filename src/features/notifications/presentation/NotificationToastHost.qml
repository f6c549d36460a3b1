pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The toasts of newly arrived notices, over the whole frame: at most three, the earliest shown on
// top, 88 units apart. Each leaves after 4 s or by its close button (with its leave animation), at
// once when swiped up, and at once when tapped: the tap marks it read and opens what it points at.
Item {
    id: host
    objectName: "notificationToastHost"
    property NotificationsViewModel vm
    Component.onCompleted: if (vm) vm.shown()
    // The titles and bodies are worded in the active language.
    Binding { target: host.vm; property: "language"; value: Loc.language; when: host.vm !== null }

    Repeater {
        model: host.vm ? host.vm.toasts : []
        delegate: Item {
            id: card
            required property var modelData
            readonly property int key: modelData.key
            readonly property var wording: host.vm ? host.vm.toastText(key, host.vm.language) : ({})
            objectName: "notificationToast-" + modelData.id
            property bool leaving: false
            property real t
            width: Ui.w(320)
            height: Ui.h(80)
            x: (host.width - width) / 2
            y: modelData.slot * Ui.h(88) + dragOffset
            property real dragOffset: 0
            opacity: t
            transform: Translate { y: -(1 - card.t) * card.height * 1.4 }

            NumberAnimation on t { id: enter; from: 0; to: 1; duration: 280; easing.type: Easing.OutCubic }
            NumberAnimation {
                id: leave
                target: card
                property: "t"
                to: 0
                duration: 220
                easing.type: Easing.InCubic
                onFinished: if (host.vm) host.vm.dismissToast(card.key)
            }
            Timer { interval: 4000; running: !card.leaving; onTriggered: card.animateOut() }
            function animateOut() {
                if (leaving)
                    return
                leaving = true
                enter.stop()
                leave.start()
            }

            Rectangle {
                anchors.fill: parent
                radius: Ui.r(12)
                color: Theme.cardSurface
                border.width: 1
                border.color: Theme.cardOutline
            }
            MouseArea {
                id: tapArea
                anchors.fill: parent
                drag.target: null
                // Where the finger went down, on the host: the card follows the finger, so its own
                // coordinates would shift under it.
                property real pressY: 0
                // A drag that moved the card is a swipe, never a tap, whether it sends the card away
                // or lets it spring back.
                property bool dragged: false
                onPressed: (mouse) => { pressY = mapToItem(host, mouse.x, mouse.y).y; dragged = false }
                onPositionChanged: (mouse) => {
                    const moved = mapToItem(host, mouse.x, mouse.y).y - pressY
                    card.dragOffset = Math.min(0, moved)
                    if (Math.abs(moved) > Ui.h(8))
                        dragged = true
                }
                onReleased: (mouse) => {
                    if (card.dragOffset < -card.height / 3) {
                        if (host.vm) host.vm.dismissToast(card.key)
                        return
                    }
                    card.dragOffset = 0
                }
                onClicked: if (!dragged && host.vm) host.vm.tapToast(card.key)
            }
            Row {
                anchors.fill: parent
                anchors.margins: Ui.w(12)
                spacing: Ui.w(10)
                Rectangle {
                    width: Ui.r(32)
                    height: Ui.r(32)
                    radius: Ui.r(8)
                    color: Theme.withAlpha(Theme.accent, 0.12)
                    AppIcon { anchors.centerIn: parent; name: "bell-ring"; size: Ui.r(18); color: Theme.accent }
                }
                Column {
                    width: parent.width - Ui.r(32) - Ui.w(10) * 2 - Ui.r(20)
                    spacing: Ui.h(2)
                    Text {
                        objectName: "notificationToastTitle"
                        width: parent.width
                        text: card.wording.title || ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.text
                        font: Theme.font("labelStrong", Ui.sx)
                    }
                    Text {
                        objectName: "notificationToastBody"
                        width: parent.width
                        visible: text !== ""
                        text: card.wording.body || ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        color: Theme.mutedText
                        font: Theme.font("caption", Ui.sx)
                    }
                }
                AppIcon {
                    id: closeIcon
                    objectName: "notificationToastClose"
                    name: "close"
                    size: Ui.r(16)
                    color: Theme.mutedText
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -Ui.r(10)
                        onClicked: card.animateOut()
                    }
                }
            }
        }
    }
}
