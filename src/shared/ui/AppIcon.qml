import QtQuick
import QtQuick.Shapes

// A line icon of the kit, drawn as vector paths on a 24 x 24 grid so it takes any colour and
// size (and draws under the software renderer).
Item {
    id: icon
    property string name
    property color color: "white"
    property real size: 24
    property real strokeWidth: 2

    implicitWidth: size
    implicitHeight: size

    readonly property var paths: ({
        "check-circle": ["M12 2a10 10 0 1 0 0.01 0Z", "M7.5 12.5l3 3l6-6.5"],
        "error": ["M12 2a10 10 0 1 0 0.01 0Z", "M12 7v6", "M12 16.6v0.4"],
        "warning": ["M12 3.5L22 20.5H2Z", "M12 10v4.5", "M12 17.4v0.3"],
        "info": ["M12 2a10 10 0 1 0 0.01 0Z", "M12 11v6", "M12 7.4v0.3"],
        "close": ["M6 6l12 12", "M18 6L6 18"],
        "backspace": ["M9 5h11a1 1 0 0 1 1 1v12a1 1 0 0 1 -1 1H9l-6.5-7Z", "M12 9l5.5 6", "M17.5 9L12 15"],
        "wifi-off": ["M2 8.5a15 15 0 0 1 20 0", "M5 12a10 10 0 0 1 14 0", "M8.5 15.5a5 5 0 0 1 7 0", "M12 19v0.3", "M3 3l18 18"],
        "edit": ["M4 20h4L19 9l-4-4L4 16Z", "M13.5 6.5l4 4"],
        "trash": ["M4 7h16", "M9 7V4h6v3", "M6 7l1 13h10l1-13"],
        "cloud": ["M7 18h10a4 4 0 0 0 0-8a6 6 0 0 0-11.5 1.5A3.3 3.3 0 0 0 7 18Z"],
        "star": ["M12 3l2.7 5.6l6.1 0.9l-4.4 4.3l1 6.1L12 17l-5.4 2.9l1-6.1L3.2 9.5l6.1-0.9Z"]
    })

    Repeater {
        model: icon.paths[icon.name] || []
        delegate: Shape {
            required property string modelData
            anchors.centerIn: parent
            width: 24
            height: 24
            scale: icon.size / 24
            ShapePath {
                strokeColor: icon.color
                strokeWidth: icon.strokeWidth
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                joinStyle: ShapePath.RoundJoin
                PathSvg { path: modelData }
            }
        }
    }
}
