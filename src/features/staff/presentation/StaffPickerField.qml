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
    readonly property string shownName: name.length > 0 ? name : placeholder
    readonly property real chrome: Ui.w(12) + Ui.w(8) + chevron.width + Ui.w(4)
    // The name gets the room first: the prefix goes when the two do not fit side by side.
    readonly property bool prefixShown: prefix.length > 0
                                        && width >= chrome + prefixText.implicitWidth + Ui.w(4) + nameText.implicitWidth
    implicitHeight: Ui.h(compact ? 32 : 48)
    // Wide enough for the prefix and the whole name.
    implicitWidth: Math.max(Ui.w(120), chrome + (prefix.length > 0 ? prefixText.implicitWidth + Ui.w(4) : 0)
                                      + nameText.implicitWidth)
    radius: Ui.r(10)
    color: Theme.inputFill
    border.width: 1
    border.color: Theme.controlOutline
    Row {
        anchors.left: parent.left
        anchors.leftMargin: Ui.w(12)
        anchors.right: chevron.left
        anchors.rightMargin: Ui.w(4)
        anchors.verticalCenter: parent.verticalCenter
        spacing: Ui.w(4)
        KitText {
            id: prefixText
            visible: field.prefixShown
            text: field.prefix
            color: field.prefixColor
            textStyle: field.compact ? "caption" : "bodyCompact"
        }
        KitText {
            id: nameText
            objectName: "staffPickerFieldText"
            width: Math.min(implicitWidth, parent.width - (field.prefixShown ? prefixText.width + parent.spacing : 0))
            text: field.shownName
            elide: Text.ElideRight
            maximumLineCount: 1
            color: field.name.length > 0 ? field.textColor : Theme.withAlpha(Theme.text, 0.4)
            textStyle: field.prefix.length > 0 && field.name.length > 0 ? (field.compact ? "captionStrong" : "rowAction")
                                                                         : (field.compact ? "caption" : "bodyCompact")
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
