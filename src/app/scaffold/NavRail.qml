pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The navigation rail: the brand at the top, the working screens in a column that scrolls when it
// does not fit, and Settings kept at the bottom below a divider.
Rectangle {
    id: rail
    objectName: "navRail"
    property var items: []
    property int selectedIndex: 0
    signal chosen(int index)

    readonly property int settingsIndex: {
        for (let i = 0; i < items.length; ++i)
            if (items[i].route === "/settings")
                return i
        return -1
    }

    width: Ui.w(182)
    color: Theme.panelBackground

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Theme.divider
    }

    Column {
        id: brand
        y: Ui.h(20)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Ui.h(6)
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Ui.r(44)
            height: Ui.r(44)
            radius: Ui.r(12)
            color: Theme.accent
            AppIcon { anchors.centerIn: parent; name: "sparkle"; color: Theme.onPrimary; size: Ui.r(26) }
        }
        Text {
            objectName: "brandName"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: "Brimvale AI"
            color: Theme.text
            font: Theme.font("leadBold", Ui.sx)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: Loc.tr3("Salon front desk", "沙龍櫃台", "沙龙柜台")
            color: Theme.mutedText
            font: Theme.font("fineprint", Ui.sx)
        }
    }

    Flickable {
        id: scroller
        anchors.top: brand.bottom
        anchors.topMargin: Ui.h(16)
        anchors.bottom: settingsBox.top
        width: parent.width
        contentHeight: itemColumn.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: itemColumn
            width: parent.width
            spacing: Ui.h(4)
            Repeater {
                model: rail.items
                delegate: NavRailItem {
                    required property var modelData
                    required property int index
                    // Centred by the column's width, not by its parent: a dropped item runs its
                    // bindings until it is deleted, without a parent.
                    x: (itemColumn.width - width) / 2
                    visible: index !== rail.settingsIndex
                    height: visible ? implicitHeight : 0
                    item: modelData
                    selected: index === rail.selectedIndex
                    onTapped: rail.chosen(index)
                }
            }
        }
    }

    Item {
        id: settingsBox
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Ui.h(12)
        width: parent.width
        height: rail.settingsIndex >= 0 ? settingsItem.height + Ui.h(13) : 0
        visible: rail.settingsIndex >= 0
        Rectangle {
            x: Ui.w(20)
            width: parent.width - Ui.w(40)
            height: 1
            color: Theme.divider
        }
        NavRailItem {
            id: settingsItem
            y: Ui.h(13)
            anchors.horizontalCenter: parent.horizontalCenter
            item: rail.settingsIndex >= 0 ? rail.items[rail.settingsIndex] : null
            selected: rail.settingsIndex === rail.selectedIndex
            onTapped: rail.chosen(rail.settingsIndex)
        }
    }
}
