import QtQuick
import Glimmerpad

// The primary button of the sign-in dialogs: filled with the accent; the label shrinks (never
// grows) to fit. `enabled: false` keeps the look and ignores taps.
Rectangle {
    id: button
    property string label
    property bool showArrow: false
    property real fixedWidth: -1
    signal tapped()

    width: fixedWidth >= 0 ? fixedWidth : (parent ? parent.width : implicitWidth)
    height: Ui.h(48)
    radius: Ui.r(12)
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Theme.signInButtonTop }
        GradientStop { position: 1; color: Theme.signInButtonBottom }
    }
    Text {
        id: face
        anchors.centerIn: parent
        width: parent.width - Ui.w(24)
        horizontalAlignment: Text.AlignHCenter
        text: button.label + (button.showArrow ? "  →" : "")
        textFormat: Text.PlainText
        color: Theme.onBrand
        font: Theme.font("dialogButton", Ui.sx)
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 8
        elide: Text.ElideNone
    }
    MouseArea {
        anchors.fill: parent
        enabled: button.enabled
        onClicked: button.tapped()
    }
}
