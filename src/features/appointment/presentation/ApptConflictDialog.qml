pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// What is in the way of a new time: the busy staff and the fully booked resources, up to three
// free times nearby, and, when the caller offers them, another time or other staff. Answers
// "use:<index>", "another", "staff", or nothing ("OK", a tap outside).
KitDialog {
    id: dialog
    objectName: "apptConflictDialog"
    property var lines: []
    property string message
    property var suggestions: []
    property bool canPickStaff: false
    readonly property bool offersChoice: suggestions.length > 0 || canPickStaff
    title: Loc.tr3("That time is taken", "這個時間已被預約", "这个时间已被预约")
    panelWidth: Ui.w(480)

    Flickable {
        width: parent.width
        height: Math.min(contentHeight, Ui.h(360))
        contentHeight: body.implicitHeight
        clip: true
        Column {
            id: body
            width: parent.width
            spacing: Ui.h(Theme.spaceSm)
            Text {
                objectName: "conflictMessage"
                visible: dialog.lines.length === 0
                width: parent.width
                wrapMode: Text.Wrap
                text: dialog.message
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.font("bodyMedium", Ui.sx)
            }
            Repeater {
                model: dialog.lines
                delegate: Row {
                    id: lineRow
                    required property string modelData
                    required property int index
                    width: body.width
                    spacing: Ui.w(Theme.spaceSm)
                    AppIcon {
                        name: "block"
                        size: Ui.r(18)
                        color: Theme.error
                    }
                    Text {
                        objectName: "conflictLine-" + lineRow.index
                        width: lineRow.width - Ui.r(18) - lineRow.spacing
                        wrapMode: Text.Wrap
                        text: lineRow.modelData
                        textFormat: Text.PlainText
                        color: Theme.error
                        font: Theme.font("bodyMedium", Ui.sx)
                    }
                }
            }
            Text {
                visible: dialog.suggestions.length > 0
                text: Loc.tr3("Free times nearby", "附近的空檔", "附近的空档")
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("caption", Ui.sx)
            }
            Flow {
                width: parent.width
                spacing: Ui.w(Theme.spaceSm)
                Repeater {
                    model: dialog.suggestions
                    delegate: KitButton {
                        id: pill
                        required property string modelData
                        required property int index
                        objectName: "conflictUse-" + pill.index
                        text: pill.modelData
                        onClicked: dialog.answer("use:" + pill.index)
                    }
                }
            }
        }
    }
    Row {
        anchors.right: parent.right
        spacing: Ui.w(Theme.spaceSm)
        KitButton {
            objectName: "conflictPickAnother"
            visible: dialog.offersChoice
            text: Loc.tr3("Pick another time", "選其他時間", "选其他时间")
            onClicked: dialog.answer("another")
        }
        KitButton {
            objectName: "conflictPickStaff"
            visible: dialog.canPickStaff
            text: Loc.tr3("Pick another staff", "改選其他員工", "改选其他员工")
            onClicked: dialog.answer("staff")
        }
        KitButton {
            objectName: "conflictOk"
            visible: !dialog.offersChoice
            filled: true
            text: Loc.tr3("OK", "知道了", "知道了")
            onClicked: dialog.answer(undefined)
        }
    }
}
