import QtQuick
import Glimmerpad

// The decorative backdrop of the first-run pages, behind everything: a base (flat pale lavender,
// or a warm near-black gradient in the dark), a faint glow from the top, one large soft orb partly
// off the page (top right, or bottom right in the dark) and, in the dark only, a fine grain.
Item {
    id: bg
    clip: true
    default property alias content: inner.data

    // Flat in the light theme (both ends are the same), a gradient in the dark.
    Rectangle {
        anchors.fill: parent
        color: Theme.firstRunBgTop
        gradient: Theme.dark ? darkBase : null
        Gradient {
            id: darkBase
            GradientStop { position: 0; color: Theme.firstRunBgTop }
            GradientStop { position: 1; color: Theme.firstRunBgBottom }
        }
    }
    // The glow from the top: an ellipse as wide as the page, its centre above the top edge.
    SoftGlow {
        objectName: "onboardingTopGlow"
        width: bg.width * 1.2
        height: bg.height * 0.9
        x: (bg.width - width) / 2
        y: -height / 2
        color: Theme.firstRunBgGlow
    }
    // The orb: a blur of 100 on a circle of 320 spreads it to about 320 + 3 x 100 across.
    SoftGlow {
        objectName: "onboardingOrb"
        readonly property real diameter: Ui.r(Theme.dark ? 380 : 320)
        readonly property real spread: Ui.r(Theme.dark ? 110 : 100) * 3
        width: diameter + spread
        height: width
        x: bg.width - width / 2 - diameter * 0.1
        y: Theme.dark ? bg.height - height / 2 - diameter * 0.1 : -height / 2 + diameter * 0.1
        color: Theme.firstRunOrb
    }
    FirstRunGrain {
        objectName: "onboardingGrain"
        visible: Theme.dark
        anchors.fill: parent
        opacity: 0.022
        color: Theme.firstRunGrain
    }
    Item {
        id: inner
        anchors.fill: parent
    }
}
