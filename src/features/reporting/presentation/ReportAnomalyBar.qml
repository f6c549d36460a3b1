pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// Warnings about the range between the header and the sections: refunds, a discount share of at
// least 10 % of gross, voided tickets. Each pill brings its section into view. Takes no height when
// there is nothing to say.
Rectangle {
    id: bar
    required property ReportsScreenViewModel vm
    readonly property bool shown: vm.anomalyPills.length > 0
    readonly property color tone: Theme.reportAnomaly
    objectName: "anomalyBar"
    visible: height > 0
    height: shown ? flow.implicitHeight + 2 * Ui.h(8) : 0
    opacity: shown ? 1 : 0
    clip: true
    color: Theme.withAlpha(tone, Theme.dark ? 0.16 : 0.12)
    Behavior on height { enabled: Theme.animateChanges; NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    Behavior on opacity { enabled: Theme.animateChanges; NumberAnimation { duration: 200 } }

    Rectangle { width: Ui.w(3); height: parent.height; color: bar.tone }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.withAlpha(bar.tone, Theme.dark ? 0.32 : 0.28) }

    Flow {
        id: flow
        x: Ui.w(24)
        y: Ui.h(8)
        width: parent.width - Ui.w(48)
        spacing: Ui.w(8)
        AppIcon {
            id: warning
            name: "warning"
            size: Ui.r(16)
            color: bar.tone
            height: Ui.h(24)
            SequentialAnimation on scale {
                running: bar.shown && Theme.animateChanges
                loops: Animation.Infinite
                NumberAnimation { from: 1.0; to: 1.08; duration: 1200; easing.type: Easing.InOutQuad }
                NumberAnimation { from: 1.08; to: 1.0; duration: 1200; easing.type: Easing.InOutQuad }
            }
        }
        Repeater {
            model: bar.vm.anomalyPills
            delegate: Rectangle {
                id: pill
                required property var modelData
                objectName: "anomalyPill-" + modelData.kind
                height: Ui.h(24)
                width: content.implicitWidth + 2 * Ui.w(8)
                radius: Ui.r(6)
                color: pillArea.containsMouse ? Theme.withAlpha(bar.tone, 0.12) : Theme.clear
                Row {
                    id: content
                    anchors.centerIn: parent
                    spacing: Ui.w(4)
                    AppIcon { anchors.verticalCenter: parent.verticalCenter; name: pill.modelData.icon; size: Ui.r(14); color: bar.tone }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: pill.modelData.text
                        textFormat: Text.PlainText
                        color: bar.tone
                        font: Theme.font("captionStrong", Ui.sx)
                    }
                    AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "chevron-right"; size: Ui.r(12); color: bar.tone }
                }
                MouseArea {
                    id: pillArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: bar.vm.jumpToSection(pill.modelData.section)
                }
            }
        }
    }
}
