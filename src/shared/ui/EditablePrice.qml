pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// A price that staff may override: the label with a dashed underline and a pencil.
Item {
    id: price
    property string label
    property color color: Theme.text
    property font font: Theme.font("bodyLarge", Ui.sx)
    property string iconKey: ""
    signal tapped()
    implicitWidth: Math.max(Ui.w(48), row.implicitWidth + Ui.w(12))
    implicitHeight: Math.max(Ui.h(48), row.implicitHeight)
    ToolTip.visible: area.containsMouse
    ToolTip.text: Loc.tr3("Edit Price", "修改金額", "修改金额")

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Ui.w(Theme.space2xs)
        Column {
            anchors.verticalCenter: parent.verticalCenter
            Text {
                id: text
                text: price.label
                textFormat: Text.PlainText
                color: price.color
                font: price.font
            }
            Row {
                spacing: 3
                Repeater {
                    model: Math.ceil(text.width / 6)
                    Rectangle { width: 3; height: 1; color: price.color }
                }
            }
        }
        AppIcon {
            objectName: price.iconKey
            anchors.verticalCenter: parent.verticalCenter
            name: "edit"
            color: price.color
            size: Ui.r(16)
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: price.tapped()
    }
}
