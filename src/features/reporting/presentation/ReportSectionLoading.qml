pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// A report section while its first figures load: its header over five grey lines.
Column {
    id: loading
    property string title
    property string icon
    width: parent ? parent.width : implicitWidth
    spacing: Ui.h(12)
    ReportSectionHeader { title: loading.title; icon: loading.icon }
    Repeater {
        model: 5
        delegate: Item {
            width: loading.width
            height: Ui.h(14) + 2 * Ui.h(6)
            Skeleton { anchors.left: parent.left; anchors.verticalCenter: parent.verticalCenter; width: Ui.w(160); height: Ui.h(14) }
            Skeleton { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; width: Ui.w(80); height: Ui.h(14) }
        }
    }
}
