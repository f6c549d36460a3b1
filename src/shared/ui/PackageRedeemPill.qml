import QtQuick
import Glimmerpad

// The toggle on a cart service line that redeems one of the customer's packages.
Rectangle {
    id: pill
    objectName: "packageRedeemPill"
    property bool selected: false
    property string label
    signal tapped()
    readonly property color tone: selected ? Theme.accent : Theme.mutedText
    implicitWidth: row.implicitWidth + Ui.w(20)
    implicitHeight: Math.max(Ui.h(32), row.implicitHeight + Ui.h(8))
    radius: Ui.r(Theme.radius3xl)
    color: selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.15) : "transparent"
    border.width: 1
    border.color: Qt.rgba(tone.r, tone.g, tone.b, selected ? 0.6 : 0.4)
    Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 180 } }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: Ui.w(Theme.spaceXs)
        AppIcon { name: pill.selected ? "check-circle" : "credit-card"; color: pill.tone; size: Ui.r(16); anchors.verticalCenter: parent.verticalCenter }
        Text {
            width: Math.min(implicitWidth, Ui.w(160))
            text: pill.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: pill.tone
            font: Theme.font("labelLarge", Ui.sx)
        }
    }
    MouseArea { anchors.fill: parent; onClicked: { AppHaptics.selectionClick(); pill.tapped() } }
}
