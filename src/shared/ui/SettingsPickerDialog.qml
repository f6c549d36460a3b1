pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// A list of options under a title, and "Cancel": a tapped row answers its option's value, "Cancel"
// and a tap outside answer nothing. Each option is { label, value, detail } (detail optional); the
// list takes the height it needs and scrolls when the options do not fit.
KitDialog {
    id: dialog
    objectName: "settingsPickerDialog"
    property string heading
    property var options: []
    title: heading
    panelWidth: Ui.w(440)

    ListView {
        id: list
        objectName: "settingsPickerList"
        width: parent.width
        height: Math.min(contentHeight, dialog.parent ? dialog.parent.height * 0.6 : Ui.h(480))
        visible: dialog.options.length > 0
        clip: true
        interactive: contentHeight > height
        model: dialog.options
        delegate: Rectangle {
            id: row
            required property var modelData
            required property int index
            objectName: "settingsPickerOption_" + index
            width: list.width
            implicitHeight: Math.max(48, Ui.h(52), column.implicitHeight + Ui.h(16))
            radius: Ui.r(Theme.radiusMd)
            color: area.pressed ? Theme.pressedFill : Theme.clear
            Column {
                id: column
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: Ui.w(Theme.spaceMd)
                anchors.rightMargin: Ui.w(Theme.spaceMd)
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    width: parent.width
                    text: row.modelData.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                    font: Theme.font("bodyLarge", Ui.sx)
                }
                Text {
                    width: parent.width
                    visible: (row.modelData.detail || "").length > 0
                    text: row.modelData.detail || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.mutedText
                    font: Theme.font("caption", Ui.sx)
                }
            }
            MouseArea { id: area; anchors.fill: parent; onClicked: dialog.answer(String(row.modelData.value)) }
        }
    }
    Row {
        width: parent.width
        layoutDirection: Qt.RightToLeft
        KitButton {
            objectName: "settingsPickerCancel"
            border.width: 0
            text: Loc.cancel
            onClicked: dialog.answer(undefined)
        }
    }
}
