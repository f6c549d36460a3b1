import QtQuick
import Glimmerpad

// Stands in for a screen that is not built yet: its name and a plain line that says so, under a
// back arrow that steps back through the router.
Rectangle {
    id: page
    objectName: "notAvailablePage"
    property var title
    property var router: null

    color: Theme.pageBackground

    SettingsScreenHeader {
        x: Ui.w(32)
        y: Ui.h(28)
        width: parent.width - Ui.w(64)
        router: page.router
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - Ui.w(48), Ui.w(560))
        spacing: Ui.h(12)
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "info"
            color: Theme.mutedText
            size: Ui.r(40)
        }
        Text {
            objectName: "notAvailableTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: page.title ? Loc.tr3(page.title.en, page.title.hant, page.title.hans) : ""
            color: Theme.text
            font: Theme.font("displayMedium", Ui.sx)
        }
        Text {
            objectName: "notAvailableMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: Loc.tr3("This screen is not available yet.", "此畫面尚未開放。", "此画面尚未开放。")
            color: Theme.mutedText
            font: Theme.font("bodyLarge", Ui.sx)
        }
    }
}
