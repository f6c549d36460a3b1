import QtQuick
import Glimmerpad

// A date moved a day at a time, between 1 January 2024 and today.
Row {
    id: stepper
    property date value
    signal picked(date d)
    spacing: Ui.w(12)

    function shifted(days) {
        const d = new Date(value.getFullYear(), value.getMonth(), value.getDate() + days)
        const first = new Date(2024, 0, 1)
        const today = new Date()
        return d < first ? first : (d > today ? new Date(today.getFullYear(), today.getMonth(), today.getDate()) : d)
    }
    KitButton { objectName: stepper.objectName + "Earlier"; text: "‹"; onClicked: stepper.picked(stepper.shifted(-1)) }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        width: Ui.w(140)
        horizontalAlignment: Text.AlignHCenter
        text: Qt.locale("en_US").toString(stepper.value, "MMM d, yyyy")
        color: Theme.text
        font: Theme.font("bodyLarge", Ui.sx)
    }
    KitButton { objectName: stepper.objectName + "Later"; text: "›"; onClicked: stepper.picked(stepper.shifted(1)) }
}
