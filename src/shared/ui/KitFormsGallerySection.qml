import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The form and menu list kits in the settings kit gallery.
ColumnLayout {
    spacing: Ui.h(Theme.spaceMd)
}
