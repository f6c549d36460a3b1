import QtQuick
import Glimmerpad

// How many card payments went through on the terminal that the main device has no record of, in
// red; once all are in the owner queue, in the secondary colour. Takes no space without any.
CardBannerLine {
    id: banner
    objectName: "unrecordedCardOpsBanner"
    required property var ops
    visible: ops !== null && ops.bannerShown
    message: ops ? ops.bannerText : ""
    color: ops && ops.allReported ? Theme.secondaryText : Theme.danger

    KitButton {
        objectName: "unrecordedCardReview"
        filled: true
        text: Loc.tr3("Review", "查看", "查看")
        onClicked: dialog.open()
    }
    UnrecordedCardOpsDialog {
        id: dialog
        vm: banner.ops
    }
}
