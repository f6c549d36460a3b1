import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The end of one tour: a green check, "Nice work!", and "Done" (false) with, while another tour
// follows, "Continue to next" (true). A tap outside does not close it.
KitDialog {
    id: dialog
    objectName: "chapterCompleteDialog"
    property bool hasNext: false
    dismissible: false
    title: ""
    panelWidth: Math.min(Ui.w(420), 420 * Ui.sr)

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Ui.r(56)
        height: width
        radius: width / 2
        color: Theme.softSuccessFill
        AppIcon {
            objectName: "chapterCompleteIcon"
            anchors.centerIn: parent
            name: "check"
            size: Ui.r(30)
            strokeWidth: 2.5
            color: Theme.success
        }
    }
    Text {
        objectName: "chapterCompleteTitle"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: Loc.tr3("Nice work!", "做得好！", "做得好！")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
        font: Theme.font("dialogTitle", Ui.sx)
    }
    Text {
        objectName: "chapterCompleteMessage"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: Loc.tr3("You finished this walkthrough.", "您已完成這段導覽。", "您已完成这段导览。")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        KitButton {
            objectName: "chapterCompleteDone"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            filled: !dialog.hasNext
            text: Loc.tr3("Done", "完成", "完成")
            onClicked: dialog.answer(false)
        }
        KitButton {
            objectName: "chapterCompleteNext"
            visible: dialog.hasNext
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            filled: true
            text: Loc.tr3("Continue to next", "繼續下一段", "继续下一段")
            onClicked: dialog.answer(true)
        }
    }
}
