import QtQuick
import Glimmerpad

// A day moved one at a time: the earlier and later buttons around the day's text. Its owner keeps
// the day and its bounds.
Row {
    id: stepper
    property string text
    signal earlier()
    signal later()
    spacing: Ui.w(12)

    KitButton { objectName: stepper.objectName + "Earlier"; text: "‹"; onClicked: stepper.earlier() }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        width: Ui.w(140)
        horizontalAlignment: Text.AlignHCenter
        text: stepper.text
        color: Theme.text
        font: Theme.font("bodyLarge", Ui.sx)
    }
    KitButton { objectName: stepper.objectName + "Later"; text: "›"; onClicked: stepper.later() }
}
