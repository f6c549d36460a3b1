import QtQuick
import Glimmerpad

// A small rounded save button on the accent colour. A tap ends text editing first, then runs
// `activated`. While `saving` it shows "…", fades to half opacity and ignores taps.
Rectangle {
    id: button
    property string label
    property bool saving: false
    signal activated()

    implicitWidth: Math.max(Ui.w(72), text.implicitWidth + Ui.w(28))
    implicitHeight: Math.max(Ui.h(40), 40)
    radius: height / 2
    color: Theme.accent
    opacity: saving ? 0.5 : 1
    Behavior on opacity { enabled: Theme.animateChanges; NumberAnimation { duration: 150 } }
    Text {
        id: text
        objectName: "settingsInlineSaveLabel"
        anchors.centerIn: parent
        text: button.saving ? "…" : button.label
        textFormat: Text.PlainText
        color: Theme.onPrimary
        font: Theme.font("labelStrong", Ui.sx)
    }
    MouseArea {
        anchors.fill: parent
        onClicked: if (!button.saving) { TextEditing.endTextEditing(); button.activated() }
    }
}
