pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The soft tinted backdrop of the overview screens: a diagonal fill with two large, soft
// circles of brand tint off the top-left and bottom-right corners. It carries no meaning.
Item {
    id: ambient
    property bool dark: Theme.dark
    default property alias content: inner.data
    clip: true

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: Theme.ambientTop }
            GradientStop { position: 1; color: Theme.ambientBottom }
        }
    }
    // A blur of 100 turns a flat circle into a soft glow; a radial fade draws the same glow
    // without a blur filter, on every renderer.
    Repeater {
        model: [{ size: 360, cx: 0.25, cy: 0.2 }, { size: 440, cx: 0.62, cy: 0.62 }]
        delegate: SoftGlow {
            required property var modelData
            required property int index
            width: Ui.r(modelData.size) * 1.6
            height: width
            x: index === 0 ? -width * modelData.cx - Ui.w(40) : ambient.width - width * (1 - modelData.cx) + width * 0.2
            y: index === 0 ? -height * modelData.cy - Ui.h(60) : ambient.height - height * (1 - modelData.cy) + height * 0.2
            color: Theme.ambientTint
        }
    }
    Item {
        id: inner
        anchors.fill: parent
    }
}
