import QtQuick
import Glimmerpad

// One of the customer's prepaid packages that can be redeemed now, with what is left of it or
// why it cannot be used. `enabled: false` when it cannot be tapped.
Rectangle {
    id: chip
    objectName: "packageChip"
    property string label
    property bool periodPackage: false
    property bool selected: false
    signal tapped()
    readonly property color content: !enabled ? Theme.withAlpha(Theme.text, 0.55)
                                              : (selected ? Theme.onPrimary : Theme.accent)
    implicitWidth: row.implicitWidth + Ui.w(24)
    implicitHeight: Ui.h(48)
    radius: Ui.r(Theme.radius3xl)
    color: !enabled ? Theme.withAlpha(Theme.text, 0.05)
                    : (selected ? Theme.accent : Theme.withAlpha(Theme.accent, Theme.dark ? 0.10 : 0.06))
    border.width: 1
    border.color: !enabled ? Theme.withAlpha(Theme.text, 0.12)
                           : (selected ? Theme.accent : Theme.withAlpha(Theme.accent, 0.55))
    Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checked: selected
    Row {
        id: row
        anchors.centerIn: parent
        spacing: Ui.w(Theme.spaceXs)
        AppIcon { name: chip.selected ? "check" : (chip.periodPackage ? "infinity" : "ticket"); color: chip.content; size: Ui.r(18); anchors.verticalCenter: parent.verticalCenter }
        // A long name gives way in its middle: what is left of the package, at the end, stays readable.
        Text {
            width: Math.min(implicitWidth, Ui.w(280))
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            color: chip.content
            font: Theme.font(chip.selected ? "bodyCompactBold" : "rowAction", Ui.sx)
        }
    }
    MouseArea { anchors.fill: parent; enabled: chip.enabled; onClicked: { AppHaptics.selectionClick(); chip.tapped() } }
}
