import QtQuick
import QtQuick.Layouts
import Glimmerpad

// One product of a product picker: a plus in a circle, the name on one line (cut with an
// ellipsis), the price in bold at its full width. The whole rounded row is one tap target. Its
// colours follow `dark` alone (gold and near-white, or violet and near-black), whatever the theme.
Item {
    id: row
    property bool dark: false
    property string name
    property string priceText
    signal tapped()

    readonly property color accentColor: KitRules.productPickerAccent(dark)
    readonly property color nameColor: KitRules.productPickerName(dark)

    implicitHeight: Math.max(Ui.h(40), content.implicitHeight + Ui.h(12))
    Rectangle {
        anchors.fill: parent
        radius: Ui.r(Theme.radiusMd)
        color: area.pressed ? Theme.withAlpha(row.accentColor, 0.12) : Theme.clear
    }
    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: Ui.w(Theme.spaceSm)
        anchors.rightMargin: Ui.w(Theme.spaceSm)
        spacing: Ui.w(Theme.spaceSm)
        AppIcon {
            objectName: "productPickerRowIcon"
            name: "add-circle"
            size: Ui.r(18)
            color: row.accentColor
        }
        Text {
            objectName: "productPickerRowName"
            Layout.fillWidth: true
            text: row.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: row.nameColor
            font: Theme.font("bodyMedium", Ui.sx)
        }
        Text {
            objectName: "productPickerRowPrice"
            text: row.priceText
            textFormat: Text.PlainText
            color: row.accentColor
            font: Theme.font("bodyCompactBold", Ui.sx)
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: row.tapped()
    }
}
