import QtQuick
import QtQuick.Controls
import Glimmerpad

// The white card of the sign-in dialogs: its children top to bottom with one fixed gap between
// neighbours, centred in a scrolling area that keeps clear of the on-screen keyboard.
Flickable {
    id: card
    default property alias children: column.data
    property real cardWidth: Ui.w(440)
    property real keyboardInset: TextEditing.keyboardHeight
    Behavior on keyboardInset { enabled: Theme.animateChanges; NumberAnimation { duration: 100 } }

    contentWidth: width
    contentHeight: Math.max(height - keyboardInset, frame.height + Ui.h(48))
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Rectangle {
        id: frame
        objectName: "pinLoginDialogCard"
        width: card.cardWidth
        height: column.implicitHeight + Ui.h(56)
        x: (card.width - width) / 2
        y: Math.max(Ui.h(24), (card.height - card.keyboardInset - height) / 2)
        radius: Ui.r(20)
        color: Theme.signInCard
        border.width: 1
        border.color: Theme.signInCardOutline
        Column {
            id: column
            objectName: "pinLoginDialogColumn"
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(28) }
            anchors.topMargin: Ui.h(28)
            spacing: Ui.h(14)
        }
    }
}
