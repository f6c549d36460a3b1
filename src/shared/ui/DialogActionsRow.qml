import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The shared dialog footer: a text button and a filled button, aligned to the end.
RowLayout {
    id: row
    property string secondaryLabel
    property string primaryLabel
    property bool primaryEnabled: true
    property bool secondaryEnabled: true
    // The primary action destroys something: the error colour.
    property bool primaryDanger: false
    property string secondaryName: ""
    property string primaryName: ""
    signal secondaryClicked()
    signal primaryClicked()
    width: parent ? parent.width : implicitWidth
    spacing: Ui.w(Theme.spaceSm)
    Item { Layout.fillWidth: true }
    KitButton {
        objectName: row.secondaryName
        text: row.secondaryLabel
        enabled: row.secondaryEnabled
        border.width: 0
        Layout.minimumWidth: Ui.w(96)
        onClicked: row.secondaryClicked()
    }
    KitButton {
        objectName: row.primaryName
        text: row.primaryLabel
        filled: true
        danger: row.primaryDanger
        enabled: row.primaryEnabled
        Layout.minimumWidth: Ui.w(120)
        Layout.maximumWidth: row.width - Ui.w(104)
        onClicked: if (row.primaryEnabled) row.primaryClicked()
    }
}
