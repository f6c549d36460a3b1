import QtQuick
import Glimmerpad

// A full-width band tinted with its colour that leads to another ticket: an icon, one line of
// text cut short when it does not fit, an optional trailing text and a chevron.
Rectangle {
    id: band
    property color tint: Theme.secondaryText
    property string iconName: "chevron-right"
    property string label
    property string trailing
    property bool tappable: false
    property real minHeight: 0
    signal tapped()

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(minHeight, row.implicitHeight + Ui.h(16))
    color: Theme.withAlpha(tint, Theme.dark ? 0.12 : 0.08)

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width; height: 1
        color: Theme.withAlpha(band.tint, 0.2)
    }
    Row {
        id: row
        x: Ui.w(16)
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - Ui.w(32)
        spacing: Ui.w(8)
        AppIcon { id: leading; anchors.verticalCenter: parent.verticalCenter; name: band.iconName; color: band.tint; size: Ui.r(16) }
        Text {
            objectName: band.objectName + "Label"
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - leading.width - (band.trailing.length > 0 ? trailingText.implicitWidth : 0) - chevron.width
                   - 3 * row.spacing
            text: band.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: band.tint
            font: Theme.font("labelStrong", Ui.sx)
        }
        Text {
            id: trailingText
            anchors.verticalCenter: parent.verticalCenter
            visible: band.trailing.length > 0
            text: band.trailing
            textFormat: Text.PlainText
            color: band.tint
            font: Theme.font("caption", Ui.sx)
        }
        AppIcon { id: chevron; anchors.verticalCenter: parent.verticalCenter; name: "chevron-right"; color: band.tint; size: Ui.r(16) }
    }
    MouseArea {
        anchors.fill: parent
        enabled: band.tappable
        onClicked: band.tapped()
    }
}
