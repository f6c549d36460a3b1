pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Glimmerpad

// A line icon: path data on a design grid of `viewBox`, stroked (never filled) in one colour and
// stretched to the item's size, the stroke with it. `strokeWidth` is in grid units. Path data the
// parser refuses draws nothing.
Item {
    id: icon
    property string pathData
    property size viewBox: Qt.size(24, 24)
    property color color: Theme.firstRunBody
    property real strokeWidth: 2
    // The parsed path in absolute commands, as drawn.
    readonly property string drawnPath: StrokePaths.normalized(pathData)

    implicitWidth: Ui.w(viewBox.width)
    implicitHeight: Ui.h(viewBox.height)

    Shape {
        width: icon.viewBox.width
        height: icon.viewBox.height
        visible: icon.drawnPath.length > 0
        antialiasing: true
        transform: Scale {
            xScale: icon.viewBox.width > 0 ? icon.width / icon.viewBox.width : 1
            yScale: icon.viewBox.height > 0 ? icon.height / icon.viewBox.height : 1
        }
        ShapePath {
            strokeColor: icon.color
            strokeWidth: icon.strokeWidth
            fillColor: Theme.clear
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: icon.drawnPath }
        }
    }
}
