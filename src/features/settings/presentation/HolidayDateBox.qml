import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A tappable date of the holiday editors: a calendar icon and the date, or "Pick a date" dimmed
// while there is none; the border takes the error colour while `error`.
Rectangle {
    id: box
    property string dateLabel
    property bool error: false
    signal tapped()

    Layout.fillWidth: true
    implicitHeight: Math.max(48, Ui.h(48))
    radius: Ui.r(Theme.radiusMd)
    color: Theme.withAlpha(Theme.text, 0.03)
    border.width: 1
    border.color: error ? Theme.error : Theme.withAlpha(Theme.text, 0.18)
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Ui.w(Theme.spaceMd)
        anchors.rightMargin: Ui.w(Theme.spaceMd)
        spacing: Ui.w(Theme.spaceSm)
        AppIcon { name: "calendar"; size: Ui.r(18); color: Theme.mutedText }
        Text {
            objectName: "holidayDateText"
            Layout.fillWidth: true
            text: box.dateLabel.length > 0 ? box.dateLabel : Loc.tr3("Pick a date", "請選擇日期", "请选择日期")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: box.dateLabel.length > 0 ? Theme.text : Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
    MouseArea { anchors.fill: parent; onClicked: box.tapped() }
}
