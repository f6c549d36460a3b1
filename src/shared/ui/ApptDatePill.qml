pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The shown date as a pill: a calendar icon, the label on one line, a small down arrow; a tap
// anywhere on it opens its picker.
Rectangle {
    id: pill
    objectName: "apptDatePill"
    property string label
    signal tapped()

    implicitWidth: content.implicitWidth + 2 * Ui.w(14)
    implicitHeight: Ui.h(48)
    radius: height / 2
    color: area.pressed ? Theme.pressedFill : Theme.cardSurface
    border.width: 1
    border.color: Theme.border
    Accessible.role: Accessible.Button
    Accessible.name: label

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: Ui.w(14)
        anchors.rightMargin: Ui.w(14)
        spacing: Ui.w(8)
        AppIcon { name: "calendar"; color: Theme.accent; size: Ui.r(18) }
        Text {
            objectName: "apptDatePillLabel"
            Layout.fillWidth: true
            text: pill.label
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            color: Theme.text
            font: Theme.font("bodyStrong", Ui.sx)
        }
        AppIcon { name: "chevron-down"; color: Theme.mutedText; size: Ui.r(14) }
    }
    MouseArea { id: area; anchors.fill: parent; onClicked: pill.tapped() }
}
