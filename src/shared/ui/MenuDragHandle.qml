import QtQuick
import Glimmerpad

// A drag handle: horizontal bars in the colour on a small square lightly tinted with it.
Rectangle {
    id: handle
    property color tone: Theme.menuServiceAccent

    width: Ui.r(32)
    height: Ui.r(32)
    radius: Ui.r(Theme.radiusSm)
    color: Theme.withAlpha(tone, 0.10)
    AppIcon { anchors.centerIn: parent; name: "drag-handle"; size: Ui.r(18); color: handle.tone }
}
