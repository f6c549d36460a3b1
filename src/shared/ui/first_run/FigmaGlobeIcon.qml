import QtQuick
import Glimmerpad

// The globe of the language switch: a circle with its equator and two meridians.
FigmaStrokeIcon {
    property real size: 14
    width: Ui.r(size)
    height: Ui.r(size)
    pathData: "M12.8338 7C12.8338 10.2219 10.2219 12.8338 7 12.8338M12.8338 7C12.8338 3.77808 10.2219 1.1662 7 1.1662M12.8338 7H1.1662M7 12.8338C3.77808 12.8338 1.1662 10.2219 1.1662 7M7 12.8338C5.50202 11.2609 4.66648 9.17208 4.66648 7C4.66648 4.82793 5.50202 2.73908 7 1.1662M7 12.8338C8.49798 11.2609 9.33352 9.17208 9.33352 7C9.33352 4.82793 8.49798 2.73908 7 1.1662M7 1.1662C3.77808 1.1662 1.1662 3.77808 1.1662 7"
    viewBox: Qt.size(14, 14)
    color: Theme.firstRunBody
    strokeWidth: 2
}
