import QtQuick
import Glimmerpad

// A customer's membership tier: a star and the tier name in the tier's colours. It shrinks to
// the space its holder is given and never grows.
Rectangle {
    id: pill
    objectName: "membershipTierPill"
    property string tierName
    property string colorHex
    property real fontSize: 8
    property real iconSize: 8
    property real horizontalPadding: 6
    property real verticalPadding: 2
    readonly property var colors: SaleMarkTexts.tierColors(tierName, colorHex, Theme.dark)
    readonly property real iconPx: Ui.r(iconSize)
    readonly property real padPx: Ui.w(horizontalPadding)
    implicitWidth: 2 * padPx + iconPx + Ui.w(4) + nameMetrics.advanceWidth
    implicitHeight: Ui.h(12) + 2 * Ui.h(verticalPadding)
    // A holder whose width follows the pill (a row of marks) has none of its own until the pill
    // has its width: only a width the holder was given bounds the pill.
    width: parent && parent.width > 0 ? Math.min(implicitWidth, parent.width) : implicitWidth
    radius: height / 2
    color: colors.background
    border.width: 1
    border.color: colors.border
    TextMetrics {
        id: nameMetrics
        text: pill.tierName
        font: name.font
    }
    AppIcon {
        id: star
        x: pill.padPx
        anchors.verticalCenter: parent.verticalCenter
        name: "star"
        filled: true
        color: pill.colors.foreground
        size: pill.iconPx
    }
    Text {
        id: name
        anchors.left: star.right
        anchors.leftMargin: Ui.w(Theme.space2xs)
        anchors.right: parent.right
        anchors.rightMargin: pill.padPx
        anchors.verticalCenter: parent.verticalCenter
        text: pill.tierName
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        lineHeightMode: Text.FixedHeight
        lineHeight: Ui.h(12)
        color: pill.colors.foreground
        // The style's weight at the pill's own size.
        font: Theme.font("chipBold", Ui.sx * pill.fontSize / 11)
    }
}
