import QtQuick
import Glimmerpad

// The pill that turns a list's reorder mode on and off: outlined with a reorder icon and
// "Edit Order" while off, filled with a check and "Done" while on. A tap runs `tapped`.
Rectangle {
    id: chip
    property bool reorder: false
    signal tapped()

    implicitWidth: row.implicitWidth + Ui.w(28)
    implicitHeight: Math.max(48, Ui.h(44))
    radius: height / 2
    color: reorder ? Theme.accent : Theme.clear
    border.width: 1
    border.color: Theme.accent
    Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 200 } }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: Ui.w(Theme.space2xs)
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: chip.reorder ? "check" : "reorder"
            size: Ui.r(16)
            color: chip.reorder ? Theme.onPrimary : Theme.accent
        }
        Text {
            objectName: "menuReorderLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.reorder ? Loc.tr3("Done", "完成", "完成") : Loc.tr3("Edit Order", "調整順序", "调整顺序")
            textFormat: Text.PlainText
            color: chip.reorder ? Theme.onPrimary : Theme.accent
            font: Theme.font("labelStrong", Ui.sx)
        }
    }
    MouseArea { anchors.fill: parent; onClicked: chip.tapped() }
}
