import QtQuick
import Glimmerpad

// A frosted panel: the content on a translucent fill with one hairline border on the right
// (a left rail) or the bottom (a band). The blur behind it needs a GPU renderer; under the
// software renderer (tests, headless) the translucent fill stands alone, which is the look
// the panel falls back to everywhere.
Rectangle {
    id: panel
    enum BorderSide { Right, Bottom }
    property bool dark: Theme.dark
    property int borderSide: GlassPanel.BorderSide.Right
    property real blurStrength: 24
    property real padding: 0
    default property alias content: inner.data

    color: dark ? Qt.rgba(0.102, 0.078, 0.067, 0.75) : Qt.rgba(1, 1, 1, 0.75)
    clip: true

    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: panel.padding
    }
    Rectangle {
        color: panel.dark ? Qt.rgba(1, 1, 1, 0.09) : Qt.rgba(0, 0, 0, 0.07)
        width: panel.borderSide === GlassPanel.BorderSide.Right ? 1 : parent.width
        height: panel.borderSide === GlassPanel.BorderSide.Right ? parent.height : 1
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
