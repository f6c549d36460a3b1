import QtQuick
import Glimmerpad

// The overlay that draws toasts, at the top centre of the window, 16 units below its top edge.
// It keeps at most one card: a new toast removes the card on screen at once.
Item {
    id: host
    objectName: "toastHost"
    property ToastCard card: null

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
            serial: serial, message: AppToast.message, kind: AppToast.kind, closable: AppToast.closable
        })
        c.x = Qt.binding(() => (host.width - c.width) / 2)
        c.y = Qt.binding(() => Ui.h(16))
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
