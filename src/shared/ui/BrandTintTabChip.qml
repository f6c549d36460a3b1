import QtQuick
import Glimmerpad

// A tab chip tinted with the brand colour when selected, with an optional count pill. At
// least 48 units high; style changes animate over 220 ms (ease-in-out cubic).
Rectangle {
    id: chip
    property string label
    property bool selected: false
    property var count: undefined
    signal tapped()

    readonly property bool hasCount: count !== undefined && count !== null
    implicitWidth: row.implicitWidth + Ui.w(16) * 2
    implicitHeight: Math.max(Ui.h(48), row.implicitHeight)
    radius: Ui.r(Theme.radiusLg)
    color: selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14) : "transparent"
    Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 220; easing.type: Easing.InOutCubic } }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Ui.w(Theme.spaceSm)
        Text {
            objectName: "tabChipLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            textFormat: Text.PlainText
            color: chip.selected ? Theme.accent : Theme.mutedText
            font: Theme.font(chip.selected ? "bodyCompactBold" : "textButton", Ui.sx)
            Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 220; easing.type: Easing.InOutCubic } }
        }
        Rectangle {
            objectName: "tabChipCount"
            visible: chip.hasCount
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(Ui.r(18), countText.implicitWidth + Ui.w(10))
            height: Ui.r(18)
            radius: height / 2
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.13)
            Text {
                id: countText
                anchors.centerIn: parent
                text: chip.hasCount ? String(chip.count) : ""
                color: Theme.accent
                font: Theme.font("chipBold", Ui.sx)
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: chip.tapped()
    }
}
