import QtQuick
import Glimmerpad

// The decorative backdrop of the first-run pages, behind everything: a base (flat pale lavender,
// or a warm near-black gradient in the dark), a faint glow from the top, one large soft orb partly
// off the page (top right, or bottom right in the dark) and, in the dark only, a fine grain. It is
// painted once for its size and look (FirstRunBackdrop).
Item {
    id: bg
    clip: true
    default property alias content: inner.data

    FirstRunBackdrop {
        objectName: "onboardingBackdrop"
        anchors.fill: parent
        topColor: Theme.firstRunBgTop
        bottomColor: Theme.firstRunBgBottom
        glowColor: Theme.firstRunBgGlow
        orbColor: Theme.firstRunOrb
        orbDiameter: Ui.r(Theme.dark ? 380 : 320)
        orbBlur: Ui.r(Theme.dark ? 110 : 100)
        orbAtBottom: Theme.dark
        grain: Theme.dark
    }
    Item {
        id: inner
        anchors.fill: parent
    }
}
