import QtQuick
import Glimmerpad

// The downward chevron of a select box.
FigmaStrokeIcon {
    width: Ui.w(10)
    height: Ui.h(6.41421)
    pathData: "M1 1L5 5L9 1"
    viewBox: Qt.size(10, 6.41421)
    color: Theme.firstRunBody
    strokeWidth: 2
}
