import QtQuick
import QtQuick.Controls
import Glimmerpad

// The small card while the tour's sample data comes up: a spinner and "Starting tour…". It has no
// buttons; the tour closes it once its sample data is up or failed.
KitDialog {
    id: dialog
    objectName: "tourStartingDialog"
    dismissible: false
    title: ""
    panelWidth: Math.min(Ui.w(320), 320 * Ui.sr)

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Ui.w(16)
        BusyIndicator {
            anchors.verticalCenter: parent.verticalCenter
            running: true
            width: Ui.r(28)
            height: Ui.r(28)
        }
        Text {
            objectName: "tourStartingText"
            anchors.verticalCenter: parent.verticalCenter
            text: Loc.tr3("Starting tour…", "正在啟動導覽…", "正在启动导览…")
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
}
