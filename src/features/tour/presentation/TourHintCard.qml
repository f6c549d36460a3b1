import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The hint of a tour step: which step of how many, the title (when the step has one), the text, and
// Skip at the left, Next at the right.
Rectangle {
    id: card
    property string title
    property string body
    property string progress
    signal next()
    signal skip()

    implicitHeight: column.implicitHeight + Ui.h(40)
    radius: Ui.r(Theme.radiusLg)
    color: Theme.cardSurface
    border.width: 1
    border.color: Theme.divider

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Ui.w(20)
        spacing: 0
        Text {
            objectName: "tourHintProgress"
            text: card.progress
            textFormat: Text.PlainText
            color: Theme.secondaryText
            font: Theme.font("tourProgress", Ui.sx)
        }
        Text {
            objectName: "tourHintTitle"
            visible: card.title !== ""
            Layout.topMargin: Ui.h(6)
            Layout.fillWidth: true
            text: card.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.primaryText
            font: Theme.font("tourTitle", Ui.sx)
        }
        Text {
            objectName: "tourHintBody"
            Layout.topMargin: Ui.h(8)
            Layout.fillWidth: true
            text: card.body
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            lineHeight: 1.4
            color: Theme.secondaryText
            font: Theme.font("tourBody", Ui.sx)
        }
        RowLayout {
            Layout.topMargin: Ui.h(16)
            Layout.fillWidth: true
            KitButton {
                objectName: "tourHintSkip"
                text: Loc.tr3("Skip", "略過", "跳过")
                onClicked: card.skip()
            }
            Item { Layout.fillWidth: true }
            KitButton {
                objectName: "tourHintNext"
                filled: true
                Layout.minimumWidth: Ui.w(88)
                Layout.minimumHeight: Ui.h(48)
                text: Loc.tr3("Next", "下一步", "下一步")
                onClicked: card.next()
            }
        }
    }
}
