import QtQuick
import Glimmerpad

// Which rooms, chairs and equipment are in use; no height at all without resources.
Item {
    id: strip
    objectName: "resourceStrip"
    required property FrontDeskViewModel vm
    readonly property bool shown: strip.vm.resourcePills.length > 0
    height: shown ? Ui.h(56) : 0
    visible: shown

    ListView {
        anchors.fill: parent
        orientation: ListView.Horizontal
        spacing: Ui.w(8)
        clip: true
        model: strip.vm.resourcePills
        delegate: Rectangle {
            id: pill
            required property var modelData
            readonly property color tone: modelData.full ? Theme.accent : Theme.success
            width: row.implicitWidth + Ui.w(24)
            height: ListView.view.height
            radius: height / 2
            color: Theme.translucentCardFill
            border.width: modelData.stale ? 1.5 : 1
            border.color: modelData.stale ? Theme.warning : Theme.cardOutline
            Row {
                id: row
                anchors.centerIn: parent
                spacing: Ui.w(8)
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: pill.modelData.type === "room" ? "dashboard" : pill.modelData.type === "chair" ? "people" : "gear"
                    size: Ui.r(18)
                    color: pill.tone
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        text: pill.modelData.name; textFormat: Text.PlainText
                        color: Theme.primaryText; font: Theme.font("labelStrong", Ui.sx)
                    }
                    Text {
                        text: pill.modelData.line
                        color: pill.tone; font: Theme.font("chip", Ui.sx)
                    }
                }
            }
        }
    }
}
