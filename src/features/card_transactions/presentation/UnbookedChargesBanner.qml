import QtQuick
import QtQuick.Layouts
import Glimmerpad

// How many card charges went through but are on no bill, with Review; or that they could not be
// checked, with Try again. Takes no space while loading or when there are none.
CardBannerLine {
    id: banner
    objectName: "unbookedChargesBanner"
    required property var queue
    visible: queue !== null && queue.bannerState !== "hidden"
    message: queue ? queue.bannerText : ""
    color: queue && queue.bannerState === "failed" ? Theme.secondaryText : Theme.danger

    KitButton {
        objectName: "unbookedReview"
        visible: banner.queue !== null && banner.queue.bannerState === "count"
        filled: true
        text: Loc.tr3("Review", "查看", "查看")
        onClicked: banner.queue.review()
    }
    KitButton {
        objectName: "unbookedRetryLoad"
        visible: banner.queue !== null && banner.queue.bannerState === "failed"
        text: Loc.tr3("Try again", "再試一次", "再试一次")
        onClicked: banner.queue.reload()
    }
}
