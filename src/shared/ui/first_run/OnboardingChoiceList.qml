pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// A scrolling column of choice cards, `gap` apart, with a scrollbar whose thumb always shows.
Flickable {
    id: list
    property real gap: 12
    default property alias cards: column.data
    contentWidth: width
    contentHeight: column.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {
        objectName: "onboardingChoiceScrollBar"
        policy: ScrollBar.AlwaysOn
    }

    Column {
        id: column
        width: list.width - Ui.w(12)
        spacing: Ui.h(list.gap)
    }
}
