pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// Placeholders while a list loads: four blocks side by side, or two bars stacked.
Item {
    id: shimmer
    property bool horizontal: true
    property real itemWidth: Ui.w(270)
    Row {
        visible: shimmer.horizontal
        spacing: Ui.w(12)
        Repeater {
            model: 4
            Skeleton { width: shimmer.itemWidth; height: shimmer.height }
        }
    }
    Column {
        visible: !shimmer.horizontal
        spacing: Ui.h(8)
        Repeater {
            model: 2
            Skeleton { width: shimmer.width; height: Math.max(Ui.h(40), Math.min(Ui.h(80), (shimmer.height - Ui.h(8)) / 2)) }
        }
    }
}
