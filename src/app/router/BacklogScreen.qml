pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// A settings page that is on the roadmap: its title, a "Coming Soon" badge and the planned items.
Rectangle {
    id: page
    objectName: "backlogScreen"
    property var backlog

    color: Theme.pageBackground

    function pick(t) { return t ? Loc.tr3(t.en, t.hant, t.hans) : "" }

    Column {
        x: Ui.w(32)
        y: Ui.h(28)
        width: parent.width - Ui.w(64)
        spacing: Ui.h(14)
        Row {
            spacing: Ui.w(12)
            Text {
                objectName: "backlogTitle"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: page.pick(page.backlog ? page.backlog.title : null)
                color: Theme.text
                font: Theme.font("appBarTitle", Ui.sx)
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: badge.implicitWidth + Ui.w(20)
                height: badge.implicitHeight + Ui.h(8)
                radius: height / 2
                color: Theme.softAccentFill
                Text {
                    id: badge
                    objectName: "backlogBadge"
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: Loc.tr3("Coming Soon", "即將推出", "即将推出")
                    color: Theme.accent
                    font: Theme.font("labelLarge", Ui.sx)
                }
            }
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: Loc.tr3("This area is on the roadmap. Planned items:", "此區塊已列入開發規劃。預計內容：",
                          "此区块已列入开发规划。预计内容：")
            color: Theme.mutedText
            font: Theme.font("bodyLarge", Ui.sx)
        }
        Repeater {
            model: page.backlog ? page.backlog.items : []
            delegate: Text {
                required property var modelData
                width: page.width - Ui.w(64)
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: "\u2022  " + page.pick(modelData)
                color: Theme.text
                font: Theme.font("bodyLarge", Ui.sx)
            }
        }
    }
}
