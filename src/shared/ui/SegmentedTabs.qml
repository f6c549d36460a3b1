pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// A pill of segments, one of them selected. The control keeps no selection of its own: a tap asks
// for a value (also the selected one) and the owner sets `selected`. `compact` or regular size.
Rectangle {
    id: tabs
    // [{ value, label, icon (optional) }] in order.
    property var segments: []
    property string selected
    property bool compact: false
    signal picked(string value)

    readonly property real controlHeight: Ui.h(compact ? 32 : 40)
    implicitWidth: row.implicitWidth + 2 * Ui.w(4)
    implicitHeight: controlHeight
    radius: height / 2
    color: Theme.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(1, 1, 1, 0.55)
    border.width: 1
    border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(0, 0, 0, 0.06)

    Row {
        id: row
        anchors.centerIn: parent
        height: parent.height - 2 * Ui.h(4)
        Repeater {
            model: tabs.segments
            delegate: Rectangle {
                id: segment
                required property var modelData
                readonly property bool isSelected: modelData.value === tabs.selected
                objectName: "segment-" + modelData.value
                height: row.height
                width: content.implicitWidth + 2 * Ui.w(tabs.compact ? 12 : 16)
                radius: height / 2
                color: isSelected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, Theme.dark ? 0.18 : 0.10) : Theme.clear
                Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 180 } }
                Row {
                    id: content
                    anchors.centerIn: parent
                    spacing: Ui.w(6)
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: (segment.modelData.icon || "") !== ""
                        name: segment.modelData.icon || ""
                        size: Ui.r(tabs.compact ? 14 : 16)
                        color: label.color
                    }
                    Text {
                        id: label
                        anchors.verticalCenter: parent.verticalCenter
                        text: segment.modelData.label
                        textFormat: Text.PlainText
                        color: segment.isSelected ? Theme.accent : Theme.reportBody
                        font: Theme.font(tabs.compact ? (segment.isSelected ? "captionStrong" : "floatingLabel")
                                                      : (segment.isSelected ? "labelStrong" : "labelMedium"), Ui.sx)
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: tabs.picked(segment.modelData.value)
                }
            }
        }
    }
}
