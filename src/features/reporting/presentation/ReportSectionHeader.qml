pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The header line of a report section: the icon on a rounded square, the title and an optional
// subtitle, then at the right an optional trailing control and the print and export buttons of
// the actions given (an action not given has no button).
Item {
    id: header
    property string title
    property string icon
    property string subtitle
    property bool canPrint: false
    property bool canExport: false
    // Names the print and export buttons ("<prefix>-print", "<prefix>-export").
    property string actionPrefix: "sectionHeader"
    default property alias trailing: trailingSlot.data
    signal print()
    signal exportCsv()
    implicitHeight: Math.max(Ui.h(32), titleText.implicitHeight)
    width: parent ? parent.width : implicitWidth

    Row {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: Ui.w(10)
        // No square when the header has no icon (a detail sheet's own header).
        Rectangle {
            objectName: "reportSectionIcon"
            visible: header.icon.length > 0
            width: Ui.r(28)
            height: Ui.r(28)
            radius: Ui.r(8)
            color: Theme.withAlpha(Theme.accent, 0.10)
            AppIcon { anchors.centerIn: parent; name: header.icon; size: Ui.r(16); color: Theme.accent }
        }
        Text {
            id: titleText
            anchors.verticalCenter: parent.verticalCenter
            text: header.title
            textFormat: Text.PlainText
            color: Theme.reportInk
            font: Theme.font("reportSectionTitle", Ui.sx)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: header.subtitle.length > 0
            leftPadding: Ui.w(2)
            text: header.subtitle
            textFormat: Text.PlainText
            color: Theme.reportMuted
            font: Theme.font("caption", Ui.sx)
        }
    }
    Row {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: Ui.w(8)
        Item { id: trailingSlot; width: childrenRect.width; height: childrenRect.height; visible: children.length > 0 }
        Repeater {
            model: [
                { "kind": "print", "icon": "receipt", "shown": header.canPrint, "tip": Loc.tr3("Print", "列印", "打印") },
                { "kind": "export", "icon": "download", "shown": header.canExport, "tip": Loc.tr3("Export", "匯出", "导出") }
            ]
            delegate: Rectangle {
                id: pill
                required property var modelData
                objectName: header.actionPrefix + "-" + modelData.kind
                visible: modelData.shown
                width: Ui.r(32)
                height: Ui.r(32)
                radius: Ui.r(8)
                color: pillArea.containsMouse ? Theme.pressedFill : Theme.clear
                border.width: 1
                border.color: Theme.reportHairline
                AppIcon { anchors.centerIn: parent; name: pill.modelData.icon; size: Ui.r(16); color: Theme.reportBody }
                MouseArea {
                    id: pillArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: pill.modelData.kind === "print" ? header.print() : header.exportCsv()
                }
            }
        }
    }
}
