import QtQuick
import QtQuick.Controls
import Glimmerpad

// The frame of a restore step: "04 Restore Store" on one line, a large gap, then the card.
Flickable {
    id: page
    default property alias card: holder.data

    contentWidth: width
    contentHeight: column.implicitHeight + Ui.h(24)
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    Column {
        id: column
        width: page.width
        spacing: Ui.h(56)
        KitText {
            objectName: "restorePageTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            wrapMode: Text.NoWrap
            text: "04 " + Loc.tr3("Restore Store", "還原店家", "还原店家")
            textStyle: Theme.dark ? "firstRunDisplayDark" : "firstRunDisplay"
            color: Theme.firstRunTitle
        }
        Item {
            id: holder
            anchors.horizontalCenter: parent.horizontalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }
}
