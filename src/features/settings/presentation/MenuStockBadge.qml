import QtQuick
import Glimmerpad

// A product's stock: a chip in the colour of its level (above 5 healthy, 1 to 5 low, 0 or less
// out) with the level's icon and the caller's text.
Rectangle {
    id: badge
    property int stock: 0
    property string text
    readonly property string level: stock > 5 ? "healthy" : stock >= 1 ? "low" : "out"
    readonly property color tone: level === "healthy" ? Theme.stockHealthy : level === "low" ? Theme.stockLow : Theme.stockOut

    implicitWidth: content.implicitWidth + Ui.w(14)
    implicitHeight: Math.max(Ui.h(22), content.implicitHeight + Ui.h(6))
    radius: Ui.r(Theme.radiusSm)
    color: Theme.withAlpha(tone, 0.12)
    Row {
        id: content
        anchors.centerIn: parent
        spacing: Ui.w(Theme.space2xs)
        AppIcon {
            objectName: "menuStockIcon"
            anchors.verticalCenter: parent.verticalCenter
            name: badge.level === "healthy" ? "check-circle" : badge.level === "low" ? "warning" : "minus-circle"
            size: Ui.r(13)
            strokeWidth: 2.2
            color: badge.tone
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: badge.text
            textFormat: Text.PlainText
            color: badge.tone
            font: Theme.font("captionStrong", Ui.sx)
        }
    }
}
