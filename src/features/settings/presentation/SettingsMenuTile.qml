import QtQuick
import QtQuick.Layouts
import Glimmerpad

// One row of the settings menu: the icon on a tinted square, the title with its summary below, and
// a chevron; the whole card is tappable. With an anchor key the card is a guided tour's target.
TourAnchor {
    id: tile
    property string iconName
    property color accentColor: Theme.accent
    property string title
    property string subtitle
    signal tapped()

    // A tour step that presses the tile does what a tap does.
    tap: function() { tile.tapped() }
    Layout.fillWidth: true
    SettingsCard {
        objectName: "settingsTile:" + tile.title
        width: parent ? parent.width : implicitWidth
        tappable: true
        onTapped: tile.tapped()
        RowLayout {
            Layout.fillWidth: true
            spacing: Ui.w(Theme.spaceMd)
            Rectangle {
                Layout.preferredWidth: Ui.r(40)
                Layout.preferredHeight: Ui.r(40)
                radius: Ui.r(Theme.radiusMd)
                color: Theme.withAlpha(tile.accentColor, 0.16)
                // Drawn as one texture: the software renderer clips a scrolled-out icon only so.
                layer.enabled: true
                AppIcon { anchors.centerIn: parent; name: tile.iconName; size: Ui.r(22); color: tile.accentColor }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Ui.h(2)
                Text {
                    Layout.fillWidth: true
                    text: tile.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                    font: Theme.font("titleMedium", Ui.sx)
                }
                Text {
                    Layout.fillWidth: true
                    text: tile.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.mutedText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
            }
            AppIcon { name: "chevron-right"; size: Ui.r(20); color: Theme.mutedText; layer.enabled: true }
        }
    }
}
