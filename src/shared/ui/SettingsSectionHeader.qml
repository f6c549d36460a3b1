import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A section title of a settings page: the icon when given, the title in upper case in small bold
// spaced letters of the accent colour, and the trailing control (a select-all toggle) at the end.
RowLayout {
    id: section
    property string title
    property string iconName
    property Item trailing: null
    Layout.fillWidth: true
    Layout.topMargin: Ui.h(Theme.spaceSm)
    spacing: Ui.w(Theme.spaceXs)
    AppIcon {
        visible: section.iconName.length > 0
        name: section.iconName
        size: Ui.r(16)
        color: Theme.accent
    }
    Text {
        objectName: "settingsSectionTitle"
        Layout.fillWidth: true
        text: section.title.toUpperCase()
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.accent
        font: Theme.font("sectionHeading", Ui.sx)
    }
    Item {
        visible: section.trailing !== null
        implicitWidth: section.trailing ? section.trailing.implicitWidth : 0
        implicitHeight: section.trailing ? section.trailing.implicitHeight : 0
        children: section.trailing ? [section.trailing] : []
    }
}
