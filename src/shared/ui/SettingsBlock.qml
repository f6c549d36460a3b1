import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A card with a title and its description; the trailing control (a switch) in the same row, and
// the child control below across the full width.
SettingsCard {
    id: block
    property string title
    property string description
    property Item trailing: null
    default property alias child: below.data

    RowLayout {
        Layout.fillWidth: true
        spacing: Ui.w(Theme.spaceMd)
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Ui.h(Theme.space3xs)
            Text {
                objectName: "settingsBlockTitle"
                Layout.fillWidth: true
                text: block.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.text
                font: Theme.font("titleMedium", Ui.sx)
            }
            Text {
                Layout.fillWidth: true
                visible: block.description.length > 0
                text: block.description
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.mutedText
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
        Item {
            visible: block.trailing !== null
            implicitWidth: block.trailing ? block.trailing.implicitWidth : 0
            implicitHeight: block.trailing ? block.trailing.implicitHeight : 0
            children: block.trailing ? [block.trailing] : []
        }
    }
    ColumnLayout {
        id: below
        Layout.fillWidth: true
        visible: children.length > 0
        spacing: Ui.h(Theme.spaceSm)
    }
}
