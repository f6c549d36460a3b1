import QtQuick
import QtQuick.Controls
import Glimmerpad

// The layer that draws toasts, at the top centre of the window, 16 units below its top edge, above
// every screen and every open dialog: dialogs live on the window's overlay, so the card does too, in a
// popup of its own stacked above theirs and just the card's size, so that it takes no tap meant for
// what lies around it. It keeps at most one card: a new toast removes the card on screen at once.
Item {
    id: root

    Popup {
        id: layer
        parent: Overlay.overlay
        z: 10000
        modal: false
        dim: false
        focus: false
        closePolicy: Popup.NoAutoClose
        padding: 0
        margins: -1
        background: null
        enter: null
        exit: null
        x: parent ? (parent.width - width) / 2 : 0
        y: Ui.h(16)
        width: host.card ? host.card.width : 0
        height: host.card ? host.card.height : 0
        visible: host.card !== null

        contentItem: Item {
            id: host
            objectName: "toastHost"
            property ToastCard card: null
            // The card's widest is bounded by the window, not by this layer that is only its size.
            readonly property real areaWidth: layer.parent ? layer.parent.width : root.width

            Component {
                id: cardComponent
                ToastCard {}
            }

            function rebuild() {
                if (card) {
                    card.visible = false
                    card.destroy()
                    card = null
                }
                if (!AppToast.showing)
                    return
                const serial = AppToast.serial
                const c = cardComponent.createObject(host, {
                    serial: serial, message: AppToast.message, kind: AppToast.kind, closable: AppToast.closable,
                    areaWidth: Qt.binding(() => host.areaWidth)
                })
                c.finished.connect(() => AppToast.cardFinished(serial))
                card = c
            }

            Connections {
                target: AppToast
                function onCurrentChanged() { host.rebuild() }
                function onLeaveRequested(serial) {
                    if (host.card && host.card.serial === serial)
                        host.card.animateOut()
                }
            }

            Component.onCompleted: AppToast.attachHost()
            Component.onDestruction: AppToast.detachHost()
        }
    }
}
