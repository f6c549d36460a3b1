import QtQuick
import Glimmerpad

// A place a guided tour can point at, under its key, holding the child it shows unchanged. The
// tours are not built yet: the anchor only shows its child.
Item {
    id: anchor
    property string anchorKey
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    Item {
        id: holder
        anchors.fill: parent
    }
}
