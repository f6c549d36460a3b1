import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A card of a form: the icon in the accent, the title in upper case in small bold spaced letters,
// the trailing control (an add button) at the end of the header, and the body below.
Rectangle {
    id: card
    property string title
    property string iconName: "edit"
    property Item trailing: null
    default property alias body: inner.data

    Layout.fillWidth: true
    Layout.bottomMargin: Ui.h(Theme.spaceMd)
    implicitWidth: column.implicitWidth + 2 * Ui.r(Theme.spaceLg)
    implicitHeight: column.implicitHeight + 2 * Ui.r(Theme.spaceLg)
    radius: Ui.r(Theme.radiusXl)
    color: Theme.cardSurface
    border.width: 1
    border.color: Theme.withAlpha(Theme.text, 0.08)

    ColumnLayout {
        id: column
        // Placed, not anchored: its height follows its content, and the card's follows it.
        x: Ui.r(Theme.spaceLg)
        y: Ui.r(Theme.spaceLg)
        width: parent.width - 2 * Ui.r(Theme.spaceLg)
        spacing: Ui.h(Theme.spaceMd)
        RowLayout {
            Layout.fillWidth: true
            spacing: Ui.w(Theme.spaceXs)
            AppIcon { name: card.iconName; size: Ui.r(18); color: Theme.accent }
            Text {
                objectName: "formCardTitle"
                Layout.fillWidth: true
                text: card.title.toUpperCase()
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.text
                font: Theme.font("sectionHeading", Ui.sx)
            }
            Item {
                visible: card.trailing !== null
                implicitWidth: card.trailing ? card.trailing.implicitWidth : 0
                implicitHeight: card.trailing ? card.trailing.implicitHeight : 0
                children: card.trailing ? [card.trailing] : []
            }
        }
        ColumnLayout {
            id: inner
            Layout.fillWidth: true
            spacing: Ui.h(Theme.spaceSm)
        }
    }
}
