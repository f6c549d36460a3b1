pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The calendar while a newly chosen range loads: a row of six header boxes and a ruled body with a
// few pulsing blocks, laid out in the space it is given (the body at least 40 high, every block at
// least 20).
Item {
    id: skeleton
    objectName: "apptCalendarSkeleton"

    readonly property real pad: Ui.w(20)
    readonly property real gap: Ui.w(12)
    readonly property real headerHeight: Ui.h(28)
    readonly property real spacer: Ui.h(16)
    readonly property real contentWidth: Math.max(0, width - 2 * pad)
    readonly property real bodyHeight: Math.max(40, height - 2 * pad - headerHeight - spacer)
    readonly property real columnWidth: (contentWidth - 5 * gap) / 6
    // column, top and height as fractions of the body, span in columns.
    readonly property var blocks: [
        [0, 0.06, 0.14, 1], [2, 0.10, 0.10, 1], [4, 0.22, 0.18, 2], [1, 0.42, 0.12, 1],
        [3, 0.55, 0.16, 1], [5, 0.68, 0.10, 1], [0, 0.76, 0.14, 2]
    ]

    Row {
        x: skeleton.pad
        y: skeleton.pad
        spacing: skeleton.gap
        Repeater {
            model: 6
            delegate: Skeleton {
                objectName: "apptSkeletonHead"
                width: skeleton.columnWidth
                height: skeleton.headerHeight
                cornerRadius: 6
            }
        }
    }
    Item {
        id: body
        objectName: "apptSkeletonBody"
        x: skeleton.pad
        y: skeleton.pad + skeleton.headerHeight + skeleton.spacer
        width: skeleton.contentWidth
        height: skeleton.bodyHeight
        Repeater {
            model: 7
            delegate: Rectangle {
                required property int index
                y: body.height * (index + 1) / 8
                width: body.width
                height: 1
                color: Theme.border
            }
        }
        Repeater {
            model: skeleton.blocks
            delegate: Skeleton {
                required property var modelData
                objectName: "apptSkeletonBlock"
                x: modelData[0] * (skeleton.columnWidth + skeleton.gap)
                y: body.height * modelData[1]
                width: skeleton.columnWidth * modelData[3] + (modelData[3] - 1) * skeleton.gap
                height: Math.max(20, Math.min(body.height, body.height * modelData[2]))
                cornerRadius: 8
            }
        }
    }
}
