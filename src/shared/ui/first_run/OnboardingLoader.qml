pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The spinner of the first-run pages: eight short spokes turning clockwise, one turn a second,
// for as long as it is shown.
Item {
    id: loader
    property real size: 16
    property color color: Theme.firstRunIndigo
    implicitWidth: Ui.r(size)
    implicitHeight: Ui.r(size)
    width: implicitWidth
    height: implicitHeight

    FigmaStrokeIcon {
        id: spokes
        objectName: "onboardingLoaderSpokes"
        anchors.fill: parent
        pathData: "M24 3.9984V11.999M32.4011 15.6001L38.2015 9.79965M36.001 24H44.0016M32.4011 32.4011L38.2015 38.2015M24 36.001V44.0016M9.79965 38.2015L15.6001 32.4011M3.9984 24H11.999M9.79965 9.79965L15.6001 15.6001"
        viewBox: Qt.size(48, 48)
        color: loader.color
        strokeWidth: 2
        RotationAnimation on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: loader.visible
        }
    }
}
