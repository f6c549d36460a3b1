pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The staff conflict the primary refused: whom the staff member is already booked with, and when.
Rectangle {
    id: pill
    objectName: "conflictPill"
    property string title
    property var rows: []

    height: Math.min(Ui.h(140), column.implicitHeight + Ui.h(20))
    radius: Ui.r(Theme.radiusLg)
    color: Theme.withAlpha(Theme.danger, Theme.dark ? 0.12 : 0.10)
    border.width: 1
    border.color: Theme.withAlpha(Theme.danger, 0.45)
    clip: true
    Flickable {
        anchors { fill: parent; margins: Ui.w(Theme.spaceMd) }
        contentHeight: column.implicitHeight
        clip: true
        Column {
            id: column
            width: parent.width
            spacing: Ui.h(Theme.space2xs)
            Row {
                width: parent.width
                spacing: Ui.w(Theme.spaceSm)
                AppIcon { name: "error"; size: Ui.r(18); color: Theme.danger }
                Text {
                    objectName: "conflictPillTitle"
                    width: parent.width - Ui.w(28)
                    text: pill.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    color: Theme.danger
                    font: Theme.font("captionStrong", Ui.sx)
                }
            }
            Repeater {
                model: pill.rows
                delegate: Text {
                    id: entry8
                    required property var modelData
                    x: Ui.w(26)
                    width: column.width - x
                    text: entry8.modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.danger
                    font: Theme.font("caption", Ui.sx)
                }
            }
        }
    }
}
