import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A form row: the title in semi-bold, the subtitle below in small muted letters, and a switch at
// the end, level with the title, showing `value`; a flip is reported through `toggled(value)`.
// Without `canChange` the switch is disabled. `switchName` names the switch (for tests and the guided tour).
RowLayout {
    id: row
    property string switchName
    property string title
    property string subtitle
    property bool value: false
    property bool canChange: true
    signal toggled(bool value)

    Layout.fillWidth: true
    spacing: Ui.w(Theme.spaceMd)
    ColumnLayout {
        Layout.fillWidth: true
        spacing: Ui.h(Theme.space3xs)
        Text {
            Layout.fillWidth: true
            text: row.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            font: Theme.font("labelStrong", Ui.sx)
        }
        Text {
            Layout.fillWidth: true
            visible: row.subtitle.length > 0
            text: row.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.mutedText
            font: Theme.font("caption", Ui.sx)
        }
    }
    // Level with the title, however far the subtitle wraps below it.
    KitSwitch {
        Layout.alignment: Qt.AlignTop | Qt.AlignRight
        objectName: row.switchName.length > 0 ? row.switchName : "formSwitch"
        checked: row.value
        enabled: row.canChange
        onToggled: v => row.toggled(v)
    }
}
