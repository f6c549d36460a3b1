pragma Singleton
import QtQuick

// Brings the first failing field of a first-run form into view after a submit: given the fields'
// items in screen order, the first one that is built and shown is scrolled to a tenth of the way
// down the form's Flickable, over 250 ms. Nothing moves when none of them is on the page.
QtObject {
    id: scroll

    property NumberAnimation motion: NumberAnimation {
        property: "contentY"
        duration: 250
        easing.type: Easing.OutCubic
    }

    // The contentY that shows `item` a tenth of the way down `flickable`, within its bounds.
    function targetY(flickable, item) {
        const top = item.mapToItem(flickable.contentItem, 0, 0).y
        const wanted = top - flickable.height * 0.1
        const last = Math.max(0, flickable.contentHeight - flickable.height)
        return Math.max(0, Math.min(last, wanted))
    }

    // Answers the item it scrolls to, or null.
    function scrollToFirst(flickable, items) {
        if (!flickable)
            return null
        for (const item of items) {
            if (!item || !item.visible)
                continue
            motion.stop()
            motion.target = flickable
            motion.from = flickable.contentY
            motion.to = targetY(flickable, item)
            motion.start()
            return item
        }
        return null
    }
}
