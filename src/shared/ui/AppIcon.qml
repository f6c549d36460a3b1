pragma ComponentBehavior: Bound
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
    // The selected form of an outlined icon: its closed shapes tinted with its colour.
    property bool filled: false

    implicitWidth: size
    implicitHeight: size

    readonly property var paths: ({
        "check-circle": ["M12 2a10 10 0 1 0 0.01 0Z", "M7.5 12.5l3 3l6-6.5"],
        "error": ["M12 2a10 10 0 1 0 0.01 0Z", "M12 7v6", "M12 16.6v0.4"],
        "warning": ["M12 3.5L22 20.5H2Z", "M12 10v4.5", "M12 17.4v0.3"],
        "info": ["M12 2a10 10 0 1 0 0.01 0Z", "M12 11v6", "M12 7.4v0.3"],
        "close": ["M6 6l12 12", "M18 6L6 18"],
        "download": ["M12 4v11", "M7 10.5l5 5l5-5", "M5 20h14"],
        "arrow-up": ["M12 20V5", "M6 11l6-6l6 6"],
        "lock": ["M5.5 10.5h13v10h-13Z", "M8.5 10.5V7.5a3.5 3.5 0 0 1 7 0v3", "M12 14.5v2.5"],
        "devices": ["M2.5 5h13v9h-13Z", "M6 18.5h6", "M9 14v4.5", "M17.5 9h4v11h-4Z"],
        "search": ["M10.5 4a6.5 6.5 0 1 0 0.01 0Z", "M15.5 15.5l5 5"],
        "backspace": ["M9 5h11a1 1 0 0 1 1 1v12a1 1 0 0 1 -1 1H9l-6.5-7Z", "M12 9l5.5 6", "M17.5 9L12 15"],
        "wifi-off": ["M2 8.5a15 15 0 0 1 20 0", "M5 12a10 10 0 0 1 14 0", "M8.5 15.5a5 5 0 0 1 7 0", "M12 19v0.3", "M3 3l18 18"],
        "edit": ["M4 20h4L19 9l-4-4L4 16Z", "M13.5 6.5l4 4"],
        "trash": ["M4 7h16", "M9 7V4h6v3", "M6 7l1 13h10l1-13"],
        "cloud": ["M7 18h10a4 4 0 0 0 0-8a6 6 0 0 0-11.5 1.5A3.3 3.3 0 0 0 7 18Z"],
        "cloud-upload": ["M7 18h10a4 4 0 0 0 0-8a6 6 0 0 0-11.5 1.5A3.3 3.3 0 0 0 7 18Z", "M12 16v-5.5", "M9.5 13l2.5-2.5l2.5 2.5"],
        "star": ["M12 3l2.7 5.6l6.1 0.9l-4.4 4.3l1 6.1L12 17l-5.4 2.9l1-6.1L3.2 9.5l6.1-0.9Z"],
        "dashboard": ["M3.5 3.5h7v9h-7Z", "M13.5 3.5h7v5h-7Z", "M13.5 11.5h7v9h-7Z", "M3.5 15.5h7v5h-7Z"],
        "logout": ["M9 4H5a1 1 0 0 0-1 1v14a1 1 0 0 0 1 1h4", "M16 8l4 4l-4 4", "M20 12H9"],
        "clock": ["M12 2a10 10 0 1 0 0.01 0Z", "M12 6.5v5.5l3.5 2"],
        "plus": ["M12 5v14", "M5 12h14"],
        "chair": ["M7.5 3.5h9v8h-9Z", "M5 11.5h14v3H5Z", "M7 14.5v6", "M17 14.5v6"],
        "chevron-right": ["M9 5l7 7l-7 7"],
        "calendar": ["M3.5 5.5h17v15h-17Z", "M3.5 10h17", "M8 3v5", "M16 3v5"],
        "tag": ["M3 12.5V3.5h9l9 9l-8.5 8.5Z", "M7.5 7.5v0.3"],
        "ticket": ["M3 6.5h18v3.5a2 2 0 0 0 0 4v3.5H3V14a2 2 0 0 0 0-4Z", "M14.5 7v1.5", "M14.5 11v2", "M14.5 15.5V17"],
        "undo": ["M9 14L4 9l5-5", "M4 9h10.5a5.5 5.5 0 0 1 0 11H11"],
        "swap": ["M7 4L3 8l4 4", "M3 8h14", "M17 12l4 4l-4 4", "M21 16H7"],
        "merge": ["M6 3v5l6 6v7", "M18 3v5l-6 6", "M9.5 18.5L12 21l2.5-2.5"],
        "split": ["M12 21v-7L6 8V3", "M12 14l6-6V3", "M3.5 5.5L6 3l2.5 2.5", "M15.5 5.5L18 3l2.5 2.5"],
        "people": ["M9 4a3.5 3.5 0 1 0 0.01 0Z", "M2.5 20a6.5 6.5 0 0 1 13 0", "M15.5 4.3a3.3 3.3 0 0 1 0 6.4", "M18 13.8a6.3 6.3 0 0 1 3.5 6.2"],
        "bar-chart": ["M3.5 20.5h17", "M5.5 20V11h3.5v9", "M10.5 20V4.5H14V20", "M15.5 20v-7H19v7"],
        "credit-card": ["M2.5 5.5h19v13h-19Z", "M2.5 9.5h19", "M6 15h4"],
        "gear": ["M12 9a3 3 0 1 0 0.01 0Z", "M10.3 2.5h3.4l0.6 2.6l2.1 1.2l2.5-0.8l1.7 2.9l-2 1.8v2.4l2 1.8l-1.7 2.9l-2.5-0.8l-2.1 1.2l-0.6 2.6h-3.4l-0.6-2.6l-2.1-1.2l-2.5 0.8l-1.7-2.9l2-1.8v-2.4l-2-1.8l1.7-2.9l2.5 0.8l2.1-1.2Z"],
        "help": ["M12 2a10 10 0 1 0 0.01 0Z", "M9.3 9.2a2.8 2.8 0 1 1 4 2.5c-0.8 0.4-1.3 1-1.3 1.9v0.6", "M12 17v0.3"],
        "sparkle": ["M12 2.5l2.2 6.6l6.6 2.4l-6.6 2.4L12 20.5l-2.2-6.6l-6.6-2.4l6.6-2.4Z", "M19 2.5v3.5", "M17.2 4.2h3.6"],
        "chevron-left": ["M15 5l-7 7l7 7"],
        "chevron-right": ["M9 5l7 7l-7 7"],
        "chevron-down": ["M5 9l7 7l7-7"],
        "login": ["M15 4h4a1 1 0 0 1 1 1v14a1 1 0 0 1-1 1h-4", "M10 8l4 4l-4 4", "M14 12H3"],
        "more-vert": ["M12 5v0.3", "M12 12v0.3", "M12 19v0.3"],
        "check": ["M5 12.5l4.5 4.5L19 7.5"],
        "double-check": ["M2.5 12.5l4.5 4.5L16.5 7.5", "M11 16l1 1L21.5 7.5"],
        "block": ["M12 2a10 10 0 1 0 0.01 0Z", "M5 5l14 14"],
        "note": ["M5 3h10l4 4v14H5Z", "M8.5 11h7", "M8.5 15h7"],
        "cake": ["M4 21h16v-8H4Z", "M4 16c2.7 1.5 5.3 1.5 8 0s5.3-1.5 8 0", "M12 13V9", "M12 6.5v0.3"],
        "infinity": ["M12 12c-2-3-6-3-6 0s4 3 6 0s6-3 6 0s-4 3-6 0Z"],
        "radio-off": ["M12 3a9 9 0 1 0 0.01 0Z"],
        "radio-on": ["M12 3a9 9 0 1 0 0.01 0Z", "M12 8.5a3.5 3.5 0 1 0 0.01 0Z"],
        "checkbox-off": ["M4 4h16v16H4Z"],
        "checkbox-on": ["M4 4h16v16H4Z", "M7.5 12l3 3l6-6.5"],
        "spa": ["M12 20.5c-4.5 0-8.5-3-8.5-8.5c3.2 0 6.3 2 8.5 5.2c2.2-3.2 5.3-5.2 8.5-5.2c0 5.5-4 8.5-8.5 8.5Z", "M12 17.2c-1.8-2.4-2.4-5.6 0-10.2c2.4 4.6 1.8 7.8 0 10.2Z"],
        "repeat": ["M17 2.5l3.5 3.5l-3.5 3.5", "M3.5 11.5v-1.5a4 4 0 0 1 4-4h13", "M7 21.5l-3.5-3.5l3.5-3.5", "M20.5 12.5v1.5a4 4 0 0 1-4 4h-13"],
        "event-repeat": ["M3.5 5.5h17v6", "M3.5 5.5v15h7", "M3.5 10h17", "M8 3v5", "M16 3v5", "M20.5 16a4 4 0 1 1-1.2-2.8", "M20.5 11.5v2.5h-2.5"],
        "heart": ["M12 20s-8-4.8-8-10.5A4.5 4.5 0 0 1 12 7a4.5 4.5 0 0 1 8 2.5C20 15.2 12 20 12 20Z"],
        "money": ["M2.5 6.5h19v11h-19Z", "M12 9.5a2.5 2.5 0 1 0 0.01 0Z", "M6 12v0.3", "M18 12v0.3"],
        "stairs": ["M3 20.5h4.5V16H12v-4.5h4.5V7H21"],
        "percent": ["M19 5L5 19", "M7 5a2 2 0 1 0 0.01 0Z", "M17 15a2 2 0 1 0 0.01 0Z"],
        "add-circle": ["M12 2.5a9.5 9.5 0 1 0 0.01 0Z", "M12 8v8", "M8 12h8"],
        "eye": ["M2 12c2.5-4.5 6-7 10-7s7.5 2.5 10 7c-2.5 4.5-6 7-10 7s-7.5-2.5-10-7Z", "M12 9a3 3 0 1 0 0.01 0Z"],
        "eye-off": ["M2 12c2.5-4.5 6-7 10-7s7.5 2.5 10 7c-2.5 4.5-6 7-10 7s-7.5-2.5-10-7Z", "M12 9a3 3 0 1 0 0.01 0Z", "M3.5 3.5l17 17"],
        "unfold": ["M8 9l4-4l4 4", "M8 15l4 4l4-4"],
        "drag-handle": ["M5 9h14", "M5 15h14"],
        "chevron-up": ["M5 15l7-7l7 7"],
        "arrow-back": ["M20 12H5", "M11 6l-6 6l6 6"],
        "save": ["M5 4h11l3 3v13H5Z", "M8 4v5h7V4", "M8 20v-6h8v6"],
        "power": ["M12 3v8", "M7 6.2a8 8 0 1 0 10 0"],
        "reorder": ["M8 4v16", "M4.5 7.5L8 4l3.5 3.5", "M16 20V4", "M12.5 16.5L16 20l3.5-3.5"],
        "search-off": ["M10.5 4a6.5 6.5 0 1 0 0.01 0Z", "M15.5 15.5l5 5", "M8 8.5l5 5", "M13 8.5l-5 5"],
        "minus-circle": ["M12 2a10 10 0 1 0 0.01 0Z", "M7.5 12h9"],
        "filter-off": ["M4 5h16l-6 7.5V19l-4-2v-4.5Z", "M3 3l18 18"],
        "inbox": ["M3.5 13.5l2.5-8.5h12l2.5 8.5v6h-17Z", "M3.5 13.5h5l1 2.5h5l1-2.5h5"],
        "receipt": ["M6 3h12v18l-2-1.5l-2 1.5l-2-1.5l-2 1.5l-2-1.5l-2 1.5Z", "M9 8h6", "M9 12h6", "M9 16h3"],
        "point-of-sale": ["M5 10h14v10.5H5Z", "M8 3.5h8V10H8Z", "M8 14h2", "M14 14h2", "M8 17h2", "M14 17h2"],
        "refresh": ["M20 11a8 8 0 1 0-2.3 5.7", "M20 4v7h-7"],
        "image": ["M3.5 4.5h17v15h-17Z", "M3.5 16l5-5l4 4l3-3l5 5", "M15.5 8.5a1.5 1.5 0 1 0 0.01 0Z"],
        "photo": ["M2.5 7h4l2-2.5h7l2 2.5h4v12.5h-19Z", "M12 9.5a3.5 3.5 0 1 0 0.01 0Z"],
        "globe": ["M12 2a10 10 0 1 0 0.01 0Z", "M2 12h20", "M12 2a15 15 0 0 1 0 20a15 15 0 0 1 0-20"],
        "my-location": ["M12 5a7 7 0 1 0 0.01 0Z", "M12 9.5a2.5 2.5 0 1 0 0.01 0Z", "M12 1.5v3.5", "M12 19v3.5", "M1.5 12h3.5", "M19 12h3.5"]
    })

    Repeater {
        model: icon.paths[icon.name] || []
        delegate: Shape {
            id: iconPath
            required property string modelData
            anchors.centerIn: parent
            width: 24
            height: 24
            scale: icon.size / 24
            ShapePath {
                strokeColor: icon.color
                strokeWidth: icon.strokeWidth
                fillColor: icon.filled ? Qt.rgba(icon.color.r, icon.color.g, icon.color.b, 0.22) : "transparent"
                capStyle: ShapePath.RoundCap
                joinStyle: ShapePath.RoundJoin
                PathSvg { path: iconPath.modelData }
            }
        }
    }
}
