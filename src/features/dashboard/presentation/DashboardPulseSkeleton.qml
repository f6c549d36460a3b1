pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The pulse section while its figures load: the header's two blocks and three card frames.
Column {
    id: skeleton
    objectName: "dashboardSkeleton"
    property real gap: Ui.w(12)
    spacing: Ui.h(12)
    Item {
        width: skeleton.width; height: Ui.h(20)
        Skeleton { width: Ui.w(130); height: Ui.h(16); anchors.verticalCenter: parent.verticalCenter }
        Skeleton { width: Ui.w(80); height: Ui.h(13); anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter }
    }
    Row {
        spacing: skeleton.gap
        Repeater {
            model: 3
            delegate: Rectangle {
                required property int index
                width: (skeleton.width - skeleton.gap * 2) / 3
                height: Ui.h(120)
                radius: Ui.r(16)
                color: Theme.translucentCardFill
                border.width: 1; border.color: Theme.cardOutline
                Column {
                    x: Ui.w(14); y: Ui.h(14)
                    width: parent.width - Ui.w(28)
                    spacing: Ui.h(8)
                    Row {
                        width: parent.width; spacing: Ui.w(8)
                        Skeleton { width: Math.min(Ui.w(80), parent.width - Ui.r(14) - Ui.w(8)); height: Ui.h(14) }
                        Skeleton { width: Ui.r(14); height: Ui.r(14) }
                    }
                    Skeleton { width: Ui.w(70); height: Ui.h(22) }
                    Skeleton { width: parent.width; height: Ui.h(5) }
                    Skeleton { width: Math.min(Ui.w(140), parent.width); height: Ui.h(13) }
                    Skeleton { width: Math.min(Ui.w(100), parent.width); height: Ui.h(13) }
                }
            }
        }
    }
}
