pragma Singleton
import QtQuick

// Screen-size adaptation. Every size of every screen is given for a design canvas of
// 1280 x 800; the root window reports its size here and every binding that goes through
// these functions follows when the window is resized. A named text style of the theme is
// taken as `Theme.font("titleLarge", Ui.sx)`. Text sizes are pixel sizes scaled with
// the width, so the operating system's text-size setting never changes them.
QtObject {
    id: ui

    readonly property real canvasWidth: 1280
    readonly property real canvasHeight: 800

    // Set by the root window (Main.qml) and kept up to date on resize.
    property size windowSize: Qt.size(canvasWidth, canvasHeight)
    readonly property bool sizeKnown: windowSize.width > 0 && windowSize.height > 0

    readonly property real sx: sizeKnown ? windowSize.width / canvasWidth : 1
    readonly property real sy: sizeKnown ? windowSize.height / canvasHeight : 1
    readonly property real sr: Math.min(sx, sy)

    // Horizontal sizes (widths, horizontal paddings).
    function w(v) { return v * sx }
    // Vertical sizes (heights, vertical paddings).
    function h(v) { return v * sy }
    // Radii and other sizes that must stay square.
    function r(v) { return v * sr }
    // Font pixel size.
    function font(v) { return Math.max(1, Math.round(v * sx)) }
}
