import QtQuick
import Glimmerpad

// A centred column of limited width: the same inset left and right, none when the window is
// narrower than the column. The content goes inside.
Item {
    id: page
    property real maxWidth: 560
    default property alias content: column.data
    readonly property real sideInset: Math.max(0, (width - Ui.w(maxWidth)) / 2)

    Item {
        id: column
        objectName: "onboardingNarrowColumn"
        anchors.fill: parent
        anchors.leftMargin: page.sideInset
        anchors.rightMargin: page.sideInset
    }
}
