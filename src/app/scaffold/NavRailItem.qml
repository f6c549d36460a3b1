import QtQuick
import Glimmerpad

// One item of the rail: its icon over its label; the selected one tinted and filled.
Item {
    id: navItem
    objectName: item ? "navItem:" + item.route : "navItem"
    property var item
    property bool selected: false
    signal tapped()

    implicitWidth: Ui.w(134)
    implicitHeight: Ui.h(74)
    width: implicitWidth

    Rectangle {
        anchors.fill: parent
        radius: Ui.r(14)
        color: Theme.softAccentFill
        opacity: navItem.selected ? 1 : 0
        Behavior on opacity { enabled: Theme.animateChanges; NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    }
    Column {
        anchors.centerIn: parent
        width: parent.width - Ui.w(12)
        spacing: Ui.h(4)
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: navItem.item ? navItem.item.icon : ""
            filled: navItem.selected
            color: navItem.selected ? Theme.accent : Theme.mutedText
            size: Ui.r(26)
        }
        Text {
            objectName: "navLabel"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
            textFormat: Text.PlainText
            text: navItem.item ? Loc.tr3(navItem.item.label.en, navItem.item.label.hant, navItem.item.label.hans) : ""
            color: navItem.selected ? Theme.accent : Theme.mutedText
            font: Theme.font(navItem.selected ? "bodyStrong" : "bodyMedium", Ui.sx)
        }
    }
    MouseArea {
        // Never smaller than 48 x 48.
        anchors.centerIn: parent
        width: Math.max(parent.width, 48)
        height: Math.max(parent.height, 48)
        onClicked: navItem.tapped()
    }
}
