pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// A first-run field that opens a menu of `options` ({label, value}) directly below itself. A
// choice reports `chosen(value)` and then `closed()`; a dismissed menu reports `closed()` only.
// With no options a tap opens nothing.
Column {
    id: select
    property string selectedLabel
    property var options: []
    property string textStyle: "firstRunField"
    property real boxHeight: 56
    property real horizontalInset: 16
    property bool showChevron: true
    property string errorText
    readonly property bool open: menu.opened || menu.visible
    readonly property string look: open ? "open" : errorText.length > 0 ? "error" : "rest"
    signal chosen(var value)
    signal closed()

    spacing: Ui.h(8)

    Item {
        id: boxArea
        width: select.width
        height: Ui.h(select.boxHeight)
        FirstRunShadow {
            anchors.fill: parent
            anchors.margins: -Ui.r(6)
            anchors.topMargin: -Ui.r(6) + Ui.h(4)
            anchors.bottomMargin: -Ui.r(6) - Ui.h(4)
            visible: select.look === "open"
            color: Theme.withAlpha(Theme.firstRunIndigo, 0.1)
            cornerRadius: box.radius
            blur: Ui.r(6)
        }
        Rectangle {
            id: box
            objectName: "onboardingSelectBox"
            anchors.fill: parent
            radius: Ui.r(6)
            color: Theme.firstRunCard
            border.width: select.look === "open" ? 2 : select.look === "error" ? 1.5 : 1
            border.color: select.look === "open" ? Theme.firstRunIndigo : select.look === "error" ? Theme.firstRunError : Theme.firstRunMuted
            Row {
                anchors.fill: parent
                anchors.leftMargin: Ui.w(select.horizontalInset)
                anchors.rightMargin: Ui.w(select.horizontalInset)
                spacing: Ui.w(8)
                KitText {
                    objectName: "onboardingSelectLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - (chevron.visible ? chevron.width + parent.spacing : 0)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: select.selectedLabel
                    textStyle: select.textStyle
                    color: Theme.firstRunInk
                }
                FigmaChevronIcon {
                    id: chevron
                    anchors.verticalCenter: parent.verticalCenter
                    visible: select.showChevron
                    rotation: select.open ? 180 : 0
                }
            }
        }
        MouseArea {
            objectName: "onboardingSelectTap"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (select.options.length > 0 && !menu.visible)
                    menu.open()
            }
        }
        Popup {
            id: menu
            objectName: "onboardingSelectMenu"
            property bool picked: false
            parent: boxArea
            y: boxArea.height + Ui.h(4)
            width: boxArea.width
            height: Math.min(list.contentHeight + topPadding + bottomPadding, Ui.h(48) * 6 + topPadding + bottomPadding)
            padding: Ui.r(4)
            modal: false
            dim: false
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
            background: Rectangle {
                radius: Ui.r(12)
                color: Theme.firstRunCard
                border.width: 1
                border.color: Theme.firstRunMist
            }
            onClosed: select.closed()
            contentItem: ListView {
                id: list
                clip: true
                model: select.options
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: Rectangle {
                    id: entry
                    required property var modelData
                    required property int index
                    objectName: "onboardingSelectOption_" + index
                    width: ListView.view.width
                    height: Ui.h(48)
                    radius: Ui.r(8)
                    color: entryTap.containsMouse ? Theme.firstRunHaze : Theme.firstRunCard
                    KitText {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.leftMargin: Ui.w(12)
                        text: entry.modelData.label
                        textStyle: "firstRunField"
                        color: Theme.firstRunInk
                    }
                    MouseArea {
                        id: entryTap
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: {
                            select.chosen(entry.modelData.value)
                            menu.close()
                        }
                    }
                }
            }
        }
    }
    OnboardingFieldError {
        visible: select.errorText.length > 0
        width: select.width
        message: select.errorText
    }
}
