import QtQuick
import Glimmerpad

// The brand's logo in the first-run panels. The repository ships no logo image: this is the kit's
// stand-in, a white rounded square with the brand's initial.
Rectangle {
    width: Ui.r(40)
    height: Ui.r(40)
    radius: Ui.r(10)
    color: Theme.firstRunCard
    KitText {
        anchors.centerIn: parent
        text: "B"
        textStyle: "firstRunCardTitle"
        color: Theme.firstRunBrand
    }
}
