pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// A large card that starts one road (a new store, signing in): an icon disc, a title and a line,
// and a forward arrow. Without `tappable` it is drawn at half opacity and ignores taps. It has no
// selected look: its owner moves on.
Item {
    id: card
    // A symbol of the standard set (AppIcon's names), or a glyph ({pathData, color}) that wins over it.
    property string icon
    property var glyph: null
    property string title
    property string subtitle
    property bool tappable: true
    property color iconBackground: Theme.firstRunHairline
    signal tapped()

    implicitHeight: Math.max(Ui.h(48), row.implicitHeight + Ui.h(48))
    opacity: tappable ? 1 : 0.5

    FirstRunShadow {
        anchors.fill: parent
        anchors.margins: -Ui.r(10)
        anchors.topMargin: -Ui.r(10) + Ui.h(3)
        anchors.bottomMargin: -Ui.r(10) - Ui.h(3)
        color: Theme.firstRunShadow
        cornerRadius: face.radius
        blur: Ui.r(10)
    }
    Rectangle {
        id: face
        objectName: "onboardingChoiceFace"
        anchors.fill: parent
        radius: Ui.r(16)
        color: Theme.firstRunCard
        border.width: 1
        border.color: Theme.firstRunHairline
        // The touch ripple, clipped to the card.
        Rectangle {
            id: ripple
            anchors.fill: parent
            radius: parent.radius
            color: Theme.firstRunIndigo
            opacity: 0
            NumberAnimation { id: rippleFade; target: ripple; property: "opacity"; from: 0.12; to: 0; duration: 300 }
        }
    }
    Row {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: Ui.w(24)
        anchors.rightMargin: Ui.w(24)
        spacing: Ui.w(16)
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: Ui.r(56)
            height: width
            radius: width / 2
            color: card.iconBackground
            // Only the icon it shows is made: the glyph, else the symbol.
            Repeater {
                model: card.glyph !== null ? 1 : 0
                delegate: FigmaGlyphIcon {
                    anchors.centerIn: parent ? parent : undefined
                    glyph: card.glyph
                    size: 32
                }
            }
            Repeater {
                model: card.glyph === null && card.icon.length > 0 ? 1 : 0
                delegate: AppIcon {
                    anchors.centerIn: parent ? parent : undefined
                    name: card.icon
                    size: Ui.r(32)
                    color: Theme.firstRunInk
                }
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - Ui.r(56) - Ui.r(40) - 2 * row.spacing
            spacing: Ui.h(6)
            KitText {
                objectName: "onboardingChoiceTitle"
                width: parent.width
                wrapMode: Text.WordWrap
                text: card.title
                textStyle: "firstRunCardTitle"
                color: Theme.firstRunInk
            }
            KitText {
                width: parent.width
                wrapMode: Text.WordWrap
                text: card.subtitle
                textStyle: "firstRunBody"
                lineHeight: 1.5
                color: Theme.firstRunBody
            }
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: Ui.r(40)
            height: width
            radius: width / 2
            color: Theme.firstRunHaze
            FigmaStrokeIcon {
                anchors.centerIn: parent
                width: Ui.r(16)
                height: width
                pathData: "M3 8H13M9 4L13 8L9 12"
                viewBox: Qt.size(16, 16)
                color: Theme.firstRunIndigo
                strokeWidth: 1.5
            }
        }
    }
    MouseArea {
        objectName: "onboardingChoiceTap"
        anchors.fill: parent
        enabled: card.tappable
        cursorShape: card.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            rippleFade.restart()
            AppHaptics.lightImpact()
            card.tapped()
        }
    }
}
