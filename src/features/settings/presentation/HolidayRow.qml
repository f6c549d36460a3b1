import QtQuick
import QtQuick.Layouts
import Glimmerpad

// One holiday of the list: its date and name, and "Closed all day" or its hours; a tap edits it,
// the bin removes it after asking.
Item {
    id: row
    required property var modelData
    required property StoreInfoViewModel vm
    objectName: "holiday-row-" + modelData.key
    Layout.fillWidth: true
    implicitHeight: Math.max(56, texts.implicitHeight + Ui.h(Theme.spaceSm))

    MouseArea { anchors.fill: parent; onClicked: row.vm.editHoliday(row.modelData.key) }
    RowLayout {
        anchors.fill: parent
        spacing: Ui.w(Theme.spaceSm)
        ColumnLayout {
            id: texts
            Layout.fillWidth: true
            spacing: 0
            Text {
                objectName: "holidayRowLabel"
                Layout.fillWidth: true
                text: row.modelData.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.text
                font: Theme.font("bodyMedium", Ui.sx)
            }
            Text {
                objectName: "holidayRowSummary"
                Layout.fillWidth: true
                text: row.modelData.summary
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("caption", Ui.sx)
            }
        }
        IconActionButton {
            objectName: "holiday-remove-" + row.modelData.key
            iconName: "trash"
            onTapped: row.vm.removeHoliday(row.modelData.key)
        }
    }
}
