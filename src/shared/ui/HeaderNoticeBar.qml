import QtQuick
import Glimmerpad

// A standing notice at the top of a page, in one of three tones. The action button shows only
// with both a label and a handler (`hasAction`); the close icon only when `dismissible`.
Rectangle {
    id: bar
    objectName: "headerNoticeBar"
    enum Tone { Standard, Warning, Error }

    property string iconName: "info"
    property string message
    property string actionLabel
    property bool hasAction: false
    property bool dismissible: false
    property bool tappable: false
    property int tone: HeaderNoticeBar.Tone.Standard
    signal action()
    signal dismissed()
    signal tapped()

    readonly property color fill: tone === HeaderNoticeBar.Tone.Warning ? Theme.noticeWarningFill
                                : tone === HeaderNoticeBar.Tone.Error ? Theme.noticeErrorFill : Theme.noticeStandardFill
    readonly property color ink: tone === HeaderNoticeBar.Tone.Warning ? Theme.noticeWarningText
                               : tone === HeaderNoticeBar.Tone.Error ? Theme.noticeErrorText : Theme.noticeStandardText

    implicitHeight: Math.max(content.implicitHeight, Ui.h(24)) + Ui.h(12) * 2
    radius: Ui.r(Theme.radiusLg)
    color: fill
    border.width: 1
    border.color: Qt.rgba(ink.r, ink.g, ink.b, 0.25)

    MouseArea {
        anchors.fill: parent
        enabled: bar.tappable
        cursorShape: bar.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: bar.tapped()
    }
    Accessible.role: tappable ? Accessible.Button : Accessible.StaticText
    Accessible.name: message

    Row {
        id: content
        anchors.verticalCenter: parent.verticalCenter
        x: Ui.w(14)
        width: parent.width - Ui.w(14) * 2
        spacing: Ui.w(Theme.spaceMd)
        AppIcon { id: glyph; name: bar.iconName; color: bar.ink; size: Ui.r(20); anchors.verticalCenter: parent.verticalCenter }
        Text {
            objectName: "headerNoticeMessage"
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - glyph.width - content.spacing - (actionButton.visible ? actionButton.width + content.spacing : 0)
                   - (closeButton.visible ? closeButton.width + content.spacing : 0)
            text: bar.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: bar.ink
            font: Theme.font("bodyCompact", Ui.sx)
        }
        Text {
            id: actionButton
            objectName: "headerNoticeAction"
            visible: bar.hasAction && bar.actionLabel.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: bar.actionLabel
            textFormat: Text.PlainText
            color: bar.ink
            font: Theme.font("bodyCompactBold", Ui.sx)
            MouseArea { anchors.fill: parent; anchors.margins: -Ui.r(12); onClicked: bar.action() }
        }
        Item {
            id: closeButton
            objectName: "headerNoticeClose"
            visible: bar.dismissible
            width: Ui.r(28)
            height: Ui.r(28)
            anchors.verticalCenter: parent.verticalCenter
            AppIcon { anchors.centerIn: parent; name: "close"; color: bar.ink; size: Ui.r(18); opacity: 0.7 }
            MouseArea { anchors.fill: parent; anchors.margins: -Ui.r(10); onClicked: bar.dismissed() }
        }
    }
}
