import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A full-width action in the danger style: outlined red in the dark theme, filled red with white
// text in the light one; disabled it is greyed out.
Rectangle {
    id: button
    property string text
    property string iconName
    signal clicked()
    readonly property bool dark: Theme.dark
    implicitHeight: Math.max(Ui.h(48), label.implicitHeight + Ui.h(16))
    radius: Ui.r(Theme.radiusLg)
    opacity: enabled ? 1 : 0.45
    color: dark ? Theme.clear : Theme.error
    border.width: dark ? 2 : 0
    border.color: Theme.error
    Accessible.role: Accessible.Button
    Accessible.name: text
    Row {
        anchors.centerIn: parent
        spacing: Ui.w(8)
        AppIcon {
            name: button.iconName
            color: button.dark ? Theme.error : Theme.onError
            size: Ui.r(20)
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            text: button.text
            textFormat: Text.PlainText
            color: button.dark ? Theme.error : Theme.onError
            font: Theme.font("filledButton", Ui.sx)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: button.enabled
        onClicked: button.clicked()
    }
}
