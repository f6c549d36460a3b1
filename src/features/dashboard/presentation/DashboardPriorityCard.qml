import QtQuick
import Glimmerpad

// A large start of the desk: the icon over the label, the whole card one tap target.
Rectangle {
    id: card
    property string icon
    property string label
    property bool emphasised: false
    signal tapped()

    height: Ui.h(100)
    radius: Ui.r(18)
    color: emphasised ? Theme.dashboardQuickSale : Theme.cardSurface
    border.width: emphasised ? 0 : 1
    border.color: Theme.cardOutline
    scale: area.pressed ? 0.98 : 1
    Rectangle {
        // A soft accent shadow below the emphasised card.
        visible: card.emphasised
        z: -1
        anchors.fill: parent; anchors.topMargin: Ui.h(6); anchors.bottomMargin: -Ui.h(4)
        anchors.leftMargin: Ui.w(6); anchors.rightMargin: Ui.w(6)
        radius: card.radius
        color: Theme.withAlpha(Theme.dashboardQuickSale, 0.25)
    }
    Column {
        anchors.centerIn: parent
        width: parent.width - Ui.w(16)
        spacing: Ui.h(8)
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: card.icon; size: Ui.r(28)
            color: card.emphasised ? Theme.onBrand : Theme.dashboardAccent
        }
        Text {
            objectName: "priorityLabel"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            fontSizeMode: Text.HorizontalFit; minimumPixelSize: 8
            text: card.label; textFormat: Text.PlainText; elide: Text.ElideRight
            color: card.emphasised ? Theme.onBrand : Theme.primaryText
            font: Theme.font("bodyCompactBold", Ui.sx)
        }
    }
    MouseArea { id: area; anchors.fill: parent; onClicked: card.tapped() }
}
