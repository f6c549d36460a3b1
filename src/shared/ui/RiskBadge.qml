import QtQuick
import Glimmerpad

// A customer's recent no-shows or late cancellations (the last 30 days).
Rectangle {
    id: badge
    objectName: "riskBadge"
    property int noShows: 0
    property int lateCancels: 0
    property bool high: false
    readonly property color tone: high ? Theme.error : "#E0A526"
    implicitWidth: row.implicitWidth + Ui.w(14)
    implicitHeight: row.implicitHeight + Ui.h(6)
    radius: Ui.r(8)
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
    Row {
        id: row
        anchors.centerIn: parent
        spacing: Ui.w(4)
        AppIcon { name: "warning"; color: badge.high ? Theme.error : "#B7791F"; size: Ui.r(14); anchors.verticalCenter: parent.verticalCenter }
        Text {
            text: { Loc.localeName; return SaleMarkTexts.riskText(badge.noShows, badge.lateCancels) }
            textFormat: Text.PlainText
            color: badge.tone
            font.family: Theme.sansFamily
            font.pixelSize: Ui.font(12)
            font.weight: Font.DemiBold
        }
    }
}
