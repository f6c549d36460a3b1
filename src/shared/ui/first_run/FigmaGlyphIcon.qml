import QtQuick
import Glimmerpad

// A large icon of a choice card: a glyph ({pathData, color}) on a 32 x 32 grid, `size` square.
FigmaStrokeIcon {
    property var glyph: ({ pathData: "", color: Theme.firstRunBody })
    property real size: 32
    width: Ui.r(size)
    height: Ui.r(size)
    pathData: glyph ? glyph.pathData : ""
    viewBox: Qt.size(32, 32)
    color: glyph ? glyph.color : Theme.firstRunBody
    strokeWidth: 2
}
