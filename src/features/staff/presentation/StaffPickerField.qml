import QtQuick
import Glimmerpad

// The staff member assigned to a line, as one tap target that opens the staff picker. The caller
// gives the name to show (or none) and opens the picker on `tapped`.
Rectangle {
    id: field
    objectName: "staffPickerField"
    property string name
    property string placeholder
    property string prefix
    property bool compact: false
    property color textColor: Theme.text
    property color prefixColor: Theme.mutedText
    signal tapped()
    implicitHeight: Ui.h(compact ? 32 : 48)
    implicitWidth: Ui.w(200)
    radius: Ui.r(10)
    color: Theme.inputFill
    border.width: 1
    border.color: Theme.controlOutline
    Row {
        anchors.left: parent.left
        anchors.leftMargin: Ui.w(12)
        anchors.right: chevron.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: Ui.w(4)
        Text {
            visible: field.prefix.length > 0
            text: field.prefix
            textFormat: Text.PlainText
            color: field.prefixColor
            font.family: Theme.sansFamily
            font.pixelSize: Ui.font(field.compact ? 12 : 14)
        }
        Text {
            objectName: "staffPickerFieldText"
            width: parent.width - (field.prefix.length > 0 ? Ui.w(60) : 0)
            text: field.name.length > 0 ? field.name : field.placeholder
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: field.name.length > 0 ? field.textColor : Theme.withAlpha(Theme.text, 0.4)
            font.family: Theme.sansFamily
            font.pixelSize: Ui.font(field.compact ? 12 : 14)
            font.weight: field.prefix.length > 0 && field.name.length > 0 ? Font.DemiBold : Font.Normal
        }
    }
    AppIcon {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: Ui.w(8)
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron-down"
        color: Theme.mutedText
        size: Ui.r(field.compact ? 18 : 20)
    }
    MouseArea { anchors.fill: parent; onClicked: field.tapped() }
}
