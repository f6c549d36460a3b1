pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// A first-run field that opens a menu of `options` ({label, value}) directly below itself, or above
// it when only there the menu fits inside the window. A choice reports `chosen(value)` and then
// `closed()`; a dismissed menu reports `closed()` only. With no options a tap opens nothing.
Column {
    id: select
    property string selectedLabel
    property var options: []
    property string textStyle: "firstRunField"
    property real boxHeight: 56
    property real horizontalInset: 16
    property bool showChevron: true
    property string errorText
    property bool menuWanted: false
    property Popup menu: null
    property bool menuShown: false
    readonly property bool open: menuShown
    readonly property string look: open ? "open" : errorText.length > 0 ? "error" : "rest"
    signal chosen(var value)
    signal closed()

    spacing: Ui.h(8)

    Item {
        id: boxArea
        width: select.width
        height: Ui.h(select.boxHeight)
        // The open box's glow, made only while it shows.
        Repeater {
            model: select.look === "open" ? 1 : 0
            delegate: FirstRunShadow {
                x: -Ui.r(6)
                y: -Ui.r(6) + Ui.h(4)
                width: select.width + 2 * Ui.r(6)
                height: Ui.h(select.boxHeight) + 2 * Ui.r(6)
                color: Theme.withAlpha(Theme.firstRunIndigo, 0.1)
                cornerRadius: Ui.r(6)
                blur: Ui.r(6)
            }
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
                    width: parent.width - (select.showChevron ? Ui.w(10) + parent.spacing : 0)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: select.selectedLabel
                    textStyle: select.textStyle
                    color: Theme.firstRunInk
                }
                // Made only where it shows: the time boxes of the hours have none.
                Repeater {
                    model: select.showChevron ? 1 : 0
                    delegate: FigmaChevronIcon {
                        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                        rotation: select.open ? 180 : 0
                    }
                }
            }
        }
        MouseArea {
            objectName: "onboardingSelectTap"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (select.options.length === 0 || select.menuShown)
                    return
                if (select.menu)
                    select.menu.open()
                else
                    select.menuWanted = true
            }
        }
        // The menu is made at the box's first opening and kept: a page holds many boxes that are
        // never opened (two for each day of the week's hours), and a menu is costly to make.
        Repeater {
            model: select.menuWanted ? 1 : 0
            delegate: Item {
                Component.onCompleted: {
                    select.menu = menuPopup
                    menuPopup.open()
                }
                Popup {
                    id: menuPopup
                    objectName: "onboardingSelectMenu"
                    // Below the box when it fits there, else above it when it fits there, else on
                    // the side with more room, kept inside the window (a day near the foot of the
                    // hours would otherwise open its times past the window's edge).
                    property bool below: true
                    readonly property real gap: Ui.h(4)
                    parent: boxArea
                    y: below ? boxArea.height + gap : -height - gap
                    width: boxArea.width
                    height: Ui.h(48) * Math.min(select.options.length, 6) + topPadding + bottomPadding
                    margins: Ui.r(8)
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
                    onAboutToShow: {
                        select.menuShown = true
                        const windowHeight = boxArea.Window.height
                        if (windowHeight <= 0)
                            return
                        const top = boxArea.mapToItem(null, 0, 0).y
                        const roomBelow = windowHeight - (top + boxArea.height) - gap - margins
                        const roomAbove = top - gap - margins
                        below = height <= roomBelow || (height > roomAbove && roomBelow >= roomAbove)
                    }
                    onClosed: {
                        select.menuShown = false
                        select.closed()
                    }
                    contentItem: ListView {
                        id: list
                        clip: true
                        // The entries exist only while the menu shows.
                        model: menuPopup.visible ? select.options : []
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
                                    menuPopup.close()
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    // The error line, made only while there is a fault to tell.
    Repeater {
        model: select.errorText.length > 0 ? 1 : 0
        delegate: OnboardingFieldError {
            width: select.width
            message: select.errorText
        }
    }
}
