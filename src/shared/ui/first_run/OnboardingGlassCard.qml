import QtQuick
import Glimmerpad

// The card that holds one step. Light: a white card with a faint border and a soft shadow. Dark:
// translucent dark glass with a warm hairline and a deep shadow (a translucent fill: the blur
// behind it needs a renderer the desk PCs and the tests do not have).
Item {
    id: card
    default property alias content: inner.data
    readonly property real cornerRadius: Ui.r(Theme.dark ? 24 : 16)

    implicitWidth: inner.childrenRect.width + Ui.w(72)
    implicitHeight: inner.childrenRect.height + Ui.h(64)

    FirstRunShadow {
        anchors.fill: parent
        anchors.margins: -Ui.r(Theme.dark ? 28 : 16)
        anchors.topMargin: -Ui.r(Theme.dark ? 28 : 16) + Ui.h(Theme.dark ? 12 : 6)
        anchors.bottomMargin: -Ui.r(Theme.dark ? 28 : 16) - Ui.h(Theme.dark ? 12 : 6)
        color: Theme.firstRunGlassShadow
        cornerRadius: card.cornerRadius
        blur: Ui.r(Theme.dark ? 28 : 16)
    }
    Rectangle {
        objectName: "onboardingGlassFace"
        anchors.fill: parent
        radius: card.cornerRadius
        color: Theme.firstRunGlassFill
        border.width: 1
        border.color: Theme.firstRunGlassBorder
    }
    Item {
        id: inner
        anchors.fill: parent
        anchors.leftMargin: Ui.w(36)
        anchors.rightMargin: Ui.w(36)
        anchors.topMargin: Ui.h(32)
        anchors.bottomMargin: Ui.h(32)
    }
}
