import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// The placeholder of a settings page, centred in its space: a spinner while `loading`; otherwise
// the icon in a round disc, the title in the display face and the hint below. With `error` set (any
// value; its text form is shown unchanged) the title is "Load failed: " and the error, with no
// hint. `asSliver` makes it fill the height a scaffold's sections leave free.
Item {
    id: placeholder
    property bool loading: false
    property string iconName: "info"
    property string title
    property string hint
    property var error: undefined
    property bool asSliver: false
    readonly property bool isError: error !== undefined && error !== null
    readonly property string shownTitle: isError ? Loc.tr3("Load failed: ", "載入失敗：", "载入失败：") + String(error) : title

    Layout.fillWidth: true
    Layout.fillHeight: asSliver
    Layout.minimumHeight: implicitHeight
    implicitWidth: column.implicitWidth
    implicitHeight: loading ? spinner.implicitHeight + Ui.h(48) : column.implicitHeight + Ui.h(48)

    BusyIndicator {
        id: spinner
        objectName: "settingsStateSpinner"
        anchors.centerIn: parent
        visible: placeholder.loading
        running: visible
        palette.dark: Theme.accent
    }
    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width, Ui.w(520))
        visible: !placeholder.loading
        spacing: Ui.h(Theme.spaceSm)
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Ui.r(64)
            height: width
            radius: width / 2
            color: placeholder.isError ? Theme.withAlpha(Theme.error, 0.12) : Theme.softAccentFill
            AppIcon {
                anchors.centerIn: parent
                name: placeholder.isError ? "error" : placeholder.iconName
                size: Ui.r(30)
                color: placeholder.isError ? Theme.error : Theme.accent
            }
        }
        Text {
            objectName: "settingsStateTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: placeholder.shownTitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            font: Theme.font("headlineMedium", Ui.sx)
        }
        Text {
            objectName: "settingsStateHint"
            width: parent.width
            visible: !placeholder.isError && placeholder.hint.length > 0
            horizontalAlignment: Text.AlignHCenter
            text: placeholder.hint
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
}
