import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The confirmation in front of a card or deposit money action. The caller writes every text; the
// dialog lays them out: the title, a summary box (what, how much, a secondary figure), the note on
// what the action does, then "Cancel" and the confirm button. A tap outside counts as Cancel.
KitDialog {
    id: dialog
    objectName: "transactionConfirmDialog"
    property string subtitle
    property string amountLine
    property string detailLine
    property string note
    property string confirmLabel
    property bool destructive: false
    // The note's tone: the danger red for a destructive action, amber otherwise.
    readonly property color noteColor: destructive ? Theme.danger : Theme.warning
    panelWidth: Ui.w(420) + 2 * padding

    Rectangle {
        objectName: "transactionConfirmSummary"
        width: parent.width
        height: summary.implicitHeight + 2 * Ui.h(Theme.spaceLg)
        radius: Ui.r(Theme.radiusLg)
        color: Theme.raisedFill
        border.width: 1
        border.color: Theme.border
        Column {
            id: summary
            x: Ui.w(Theme.spaceLg)
            y: Ui.h(Theme.spaceLg)
            width: parent.width - 2 * Ui.w(Theme.spaceLg)
            spacing: Ui.h(Theme.spaceXs)
            Text {
                objectName: "transactionConfirmSubtitle"
                width: parent.width
                text: dialog.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.text
                font: Theme.font("titleMedium", Ui.sx)
            }
            Text {
                objectName: "transactionConfirmAmount"
                width: parent.width
                text: dialog.amountLine
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.accent
                font: Theme.font("displayMedium", Ui.sx)
            }
            Text {
                objectName: "transactionConfirmDetail"
                width: parent.width
                visible: text.length > 0
                text: dialog.detailLine
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.mutedText
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
    }
    Rectangle {
        objectName: "transactionConfirmNoteBox"
        width: parent.width
        height: noteText.implicitHeight + 2 * Ui.h(Theme.spaceMd)
        radius: Ui.r(Theme.radiusLg)
        color: Theme.withAlpha(dialog.noteColor, 0.10)
        Text {
            id: noteText
            objectName: "transactionConfirmNote"
            x: Ui.w(Theme.spaceLg)
            y: Ui.h(Theme.spaceMd)
            width: parent.width - 2 * Ui.w(Theme.spaceLg)
            text: dialog.note
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: dialog.noteColor
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceMd)
        Rectangle {
            objectName: "transactionConfirmCancel"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.preferredHeight: Ui.h(48)
            radius: Ui.r(Theme.radiusLg)
            color: "transparent"
            border.width: 1
            border.color: Theme.controlOutline
            Text {
                anchors.centerIn: parent
                text: Loc.tr3("Cancel", "取消", "取消")
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.font("textButton", Ui.sx)
            }
            MouseArea {
                anchors.fill: parent
                onClicked: dialog.answer(false)
            }
        }
        Rectangle {
            objectName: "transactionConfirmConfirm"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.preferredHeight: Ui.h(48)
            radius: Ui.r(Theme.radiusLg)
            // The destructive red is the same in both themes.
            color: dialog.destructive ? Theme.destructiveAction : Theme.accent
            Text {
                anchors.centerIn: parent
                width: parent.width - Ui.w(Theme.spaceMd)
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: dialog.confirmLabel
                textFormat: Text.PlainText
                color: "white"
                font: Theme.font("filledButton", Ui.sx)
            }
            MouseArea {
                anchors.fill: parent
                onClicked: dialog.answer(true)
            }
        }
    }
}
