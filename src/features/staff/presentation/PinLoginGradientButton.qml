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
        GradientStop { position: 0; color: "#7F76EA" }
        GradientStop { position: 1; color: "#6256D6" }
    }
    Text {
        id: face
        anchors.centerIn: parent
        width: parent.width - Ui.w(24)
        horizontalAlignment: Text.AlignHCenter
        text: button.label + (button.showArrow ? "  →" : "")
        textFormat: Text.PlainText
        color: "white"
        font.family: Theme.sansFamily
        font.pixelSize: Ui.font(15)
        font.weight: Font.DemiBold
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
