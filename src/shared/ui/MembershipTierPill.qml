import QtQuick
import Glimmerpad

// A customer's membership tier: a star and the tier name in the tier's colours.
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
    implicitWidth: row.implicitWidth + 2 * Ui.w(horizontalPadding)
    implicitHeight: Ui.h(12) + 2 * Ui.h(verticalPadding)
    width: Math.min(implicitWidth, parent ? parent.width : implicitWidth)
    radius: height / 2
    color: colors.background
    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: Ui.w(pill.horizontalPadding)
        width: Math.min(implicitWidth, pill.width - 2 * Ui.w(pill.horizontalPadding))
        spacing: Ui.w(4)
        AppIcon { name: "star"; filled: true; color: pill.colors.foreground; size: Ui.r(pill.iconSize); anchors.verticalCenter: parent.verticalCenter }
        Text {
            width: Math.min(implicitWidth, row.width - Ui.r(pill.iconSize) - Ui.w(4))
            text: pill.tierName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            lineHeightMode: Text.FixedHeight
            lineHeight: Ui.h(12)
            color: pill.colors.foreground
            font.family: Theme.sansFamily
            font.pixelSize: Ui.font(pill.fontSize)
            font.bold: true
        }
    }
}
