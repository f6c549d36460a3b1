import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The header of a settings page: the back control (a rounded square; faint and inert when back is
// not enabled), the title in the display face with its subtitle below, and the trailing control
// at the end. A back tap closes the page through the router when one is given, and says so.
RowLayout {
    id: header
    property string title
    property string subtitle
    property bool backShown: true
    property bool backEnabled: true
    property real titleSize: 26
    property Item trailing: null
    // The screen's router: a back tap pops the current page.
    property var router: null
    signal backTapped()

    Layout.fillWidth: true
    spacing: Ui.w(Theme.spaceMd)

    Rectangle {
        objectName: "settingsBack"
        visible: header.backShown
        Layout.alignment: Qt.AlignTop
        Layout.preferredWidth: Ui.r(44)
        Layout.preferredHeight: Ui.r(44)
        radius: Ui.r(Theme.radiusMd)
        color: backArea.pressed ? Theme.pressedFill : Theme.withAlpha(Theme.text, 0.06)
        border.width: 1
        border.color: Theme.withAlpha(Theme.text, 0.10)
        AppIcon {
            objectName: "settingsBackIcon"
            anchors.centerIn: parent
            name: "arrow-back"
            size: Ui.r(22)
            color: Theme.withAlpha(Theme.text, header.backEnabled ? 0.9 : 0.3)
        }
        MouseArea {
            id: backArea
            anchors.fill: parent
            enabled: header.backEnabled
            onClicked: {
                header.backTapped()
                if (header.router)
                    header.router.back()
            }
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: Ui.h(Theme.space3xs)
        Text {
            objectName: "settingsTitle"
            Layout.fillWidth: true
            text: header.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            font: Theme.font("settingsTitle", Ui.sx * header.titleSize / 26)
        }
        Text {
            objectName: "settingsSubtitle"
            Layout.fillWidth: true
            visible: header.subtitle.length > 0
            text: header.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
    Item {
        Layout.alignment: Qt.AlignTop
        visible: header.trailing !== null
        implicitWidth: header.trailing ? header.trailing.implicitWidth : 0
        implicitHeight: header.trailing ? header.trailing.implicitHeight : 0
        children: header.trailing ? [header.trailing] : []
    }
}
