import QtQuick
import Glimmerpad

// The row being dragged in a reorderable list: lifted on a transparent surface with a soft shadow
// and rounded corners, easing in over 200 ms. The list puts the dragged row in it.
Item {
    id: proxy
    default property alias content: holder.data
    property bool lifted: true
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Rectangle {
        objectName: "menuReorderProxyShadow"
        anchors.fill: parent
        anchors.topMargin: Ui.h(4)
        radius: Ui.r(Theme.radiusXl)
        color: Theme.shadow
        opacity: proxy.lifted ? 0.35 : 0
        Behavior on opacity { enabled: Theme.animateChanges; NumberAnimation { duration: 200 } }
    }
    Item {
        id: holder
        anchors.fill: parent
        scale: proxy.lifted ? 1.02 : 1
        Behavior on scale { enabled: Theme.animateChanges; NumberAnimation { duration: 200 } }
    }
}
