import QtQuick
import Glimmerpad

// The allergy pill shown next to a customer's name: a warning icon and the label on one line,
// cut with an ellipsis when it does not fit `maximumWidth`.
Rectangle {
    id: badge
    objectName: "allergyBadge"
    property string label: Loc.allergyLabel
    property real maximumWidth: Ui.w(140)

    implicitWidth: Math.min(row.implicitWidth + Ui.w(7) * 2, maximumWidth)
    implicitHeight: Math.max(text.implicitHeight, Ui.r(12)) + Ui.h(2) * 2
    width: implicitWidth
    radius: height / 2
    color: Theme.allergyFill
    clip: true

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: Ui.w(7)
        spacing: Ui.w(3)
        AppIcon { id: glyph; anchors.verticalCenter: parent.verticalCenter; name: "warning"; color: "white"; size: Ui.r(12); strokeWidth: 2.5 }
        Text {
            id: text
            objectName: "allergyBadgeLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, badge.maximumWidth - Ui.w(7) * 2 - glyph.width - row.spacing)
            text: badge.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            color: "white"
            font: Theme.font("badgeHeavy", Ui.sx)
        }
    }
}
