import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A card with a title, its description and a switch showing `value`; a flip is reported through
// `toggled(value)` and the owner sets the new value. Without `canChange` the switch is shown
// disabled; a trailing control, when given, replaces the switch.
SettingsCard {
    id: tile
    property string title
    property string description
    property bool value: false
    property bool canChange: true
    property Item trailing: null
    signal toggled(bool value)

    RowLayout {
        Layout.fillWidth: true
        spacing: Ui.w(Theme.spaceMd)
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Ui.h(Theme.space3xs)
            Text {
                objectName: "settingsToggleTitle"
                Layout.fillWidth: true
                text: tile.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.text
                font: Theme.font("titleMedium", Ui.sx)
            }
            Text {
                Layout.fillWidth: true
                visible: tile.description.length > 0
                text: tile.description
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.mutedText
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
        KitSwitch {
            objectName: "settingsToggleSwitch"
            visible: tile.trailing === null
            checked: tile.value
            enabled: tile.canChange
            onToggled: v => tile.toggled(v)
        }
        Item {
            visible: tile.trailing !== null
            implicitWidth: tile.trailing ? tile.trailing.implicitWidth : 0
            implicitHeight: tile.trailing ? tile.trailing.implicitHeight : 0
            children: tile.trailing ? [tile.trailing] : []
        }
    }
}
