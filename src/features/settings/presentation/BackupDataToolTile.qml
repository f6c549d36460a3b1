import QtQuick
import QtQuick.Layouts
import Glimmerpad

// One data tool of the backup page: its icon on a square tinted with its accent colour, the title,
// the subtitle in half-opacity text and a chevron; a tap runs it.
SettingsCard {
    id: tile
    property string iconName
    property color accent: Theme.accent
    property string title
    property string subtitle
    tappable: true

    RowLayout {
        Layout.fillWidth: true
        spacing: Ui.w(Theme.spaceLg)
        Rectangle {
            implicitWidth: Ui.r(44)
            implicitHeight: Ui.r(44)
            radius: Ui.r(Theme.radiusLg)
            color: Theme.withAlpha(tile.accent, 0.12)
            AppIcon {
                anchors.centerIn: parent
                name: tile.iconName
                size: Ui.r(22)
                color: tile.accent
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Ui.h(2)
            KitText {
                Layout.fillWidth: true
                text: tile.title
                textStyle: "titleSmall"
                color: Theme.text
            }
            KitText {
                Layout.fillWidth: true
                text: tile.subtitle
                textStyle: "bodyMedium"
                wrapMode: Text.WordWrap
                color: Theme.withAlpha(Theme.text, 0.5)
            }
        }
        AppIcon {
            name: "chevron-right"
            size: Ui.r(20)
            color: Theme.mutedText
        }
    }
}
