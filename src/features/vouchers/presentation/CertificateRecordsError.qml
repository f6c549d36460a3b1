import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A failed load of the certificate screens: the words and "Try again".
Item {
    id: block
    property string message
    signal retry()
    implicitHeight: column.implicitHeight
    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width, Ui.w(520))
        spacing: Ui.h(Theme.spaceMd)
        AppIcon { Layout.alignment: Qt.AlignHCenter; name: "error"; color: Theme.error; size: Ui.r(40) }
        Text {
            objectName: "certificateErrorText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: block.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            font: Theme.font("bodyLarge", Ui.sx)
        }
        KitButton {
            objectName: "certificateRetry"
            Layout.alignment: Qt.AlignHCenter
            Layout.minimumWidth: Ui.w(120)
            Layout.minimumHeight: Ui.h(48)
            text: Loc.tr3("Try again", "重試", "重试")
            onClicked: block.retry()
        }
    }
}
