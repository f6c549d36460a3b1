pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The store cloud's report dashboard: its seven views listed at the left, the page at the right,
// a cover while a launch or a switch waits for the page, and the failure with its retry (and a way
// out where retrying alone cannot help).
Item {
    id: screen
    objectName: "cloudReportsScreen"
    required property CloudReportsController vm
    readonly property var texts: screen.vm.texts

    // The first launch once the screen has been drawn.
    Timer { interval: 0; running: true; onTriggered: screen.vm.start() }
    Connections {
        target: screen.vm
        function onCloseRequested() { screen.vm.close() }
    }

    Rectangle {
        id: list
        objectName: "cloudReportsSectionList"
        width: Ui.w(216)
        anchors { top: parent.top; bottom: parent.bottom; left: parent.left }
        color: Theme.surface
        Rectangle { anchors { top: parent.top; bottom: parent.bottom; right: parent.right } width: 1; color: Theme.divider }
        Column {
            anchors { top: parent.top; left: parent.left; right: parent.right; topMargin: Ui.h(12); leftMargin: Ui.w(12); rightMargin: Ui.w(12) }
            Repeater {
                model: screen.vm.sections
                delegate: Item {
                    id: row
                    required property var modelData
                    objectName: "cloudSection_" + row.modelData.view
                    width: parent ? parent.width : 0
                    height: Ui.h(48)
                    Accessible.role: Accessible.Button
                    Accessible.name: row.modelData.label
                    Accessible.checked: row.modelData.selected
                    enabled: row.modelData.enabled
                    Rectangle {
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
                        height: Ui.h(36)
                        radius: Ui.r(8)
                        color: row.modelData.selected ? Theme.softAccentFill : Theme.clear
                        Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.OutCubic } }
                        KitText {
                            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: Ui.w(12); rightMargin: Ui.w(8) }
                            text: row.modelData.label
                            textStyle: "titleSmall"
                            color: row.modelData.selected ? Theme.accent : Theme.primaryText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: row.modelData.enabled
                        onClicked: screen.vm.select(row.modelData.view)
                    }
                }
            }
        }
    }

    Item {
        id: content
        anchors { top: parent.top; bottom: parent.bottom; left: list.right; right: parent.right }

        // The page, while the session is ready; every host of the session shows here.
        Item {
            id: webSlot
            objectName: "cloudReportsPage"
            anchors.fill: parent
            visible: screen.vm.state === "ready"
            Component.onCompleted: screen.vm.attachHost(webSlot)
        }

        Column {
            objectName: "cloudReportsStatus"
            anchors.centerIn: parent
            width: Math.min(Ui.w(420), content.width - Ui.w(32))
            spacing: 0
            visible: screen.vm.message !== ""
            AppIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "error"; size: Ui.r(36); color: Theme.mutedText }
            Item { width: 1; height: Ui.h(16) }
            KitText {
                objectName: "cloudReportsMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: screen.vm.message
                textStyle: "bodyLarge"
                color: Theme.mutedText
            }
            Item { width: 1; height: Ui.h(20) }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Ui.w(12)
                KitButton {
                    objectName: "cloudReportsRetry"
                    text: screen.vm.actionLabel
                    filled: true
                    width: Math.max(implicitWidth, Ui.w(96))
                    height: Math.max(implicitHeight, Ui.h(48))
                    onClicked: screen.vm.retry()
                }
                KitButton {
                    objectName: "cloudReportsClose"
                    visible: screen.vm.offersClose
                    text: screen.texts.close
                    width: Math.max(implicitWidth, Ui.w(96))
                    height: Math.max(implicitHeight, Ui.h(48))
                    onClicked: screen.vm.close()
                }
            }
        }

        // Over the page while a launch or a switch waits for it; it takes every tap while shown.
        Rectangle {
            id: cover
            objectName: "cloudReportsLoadingCover"
            anchors.fill: parent
            color: Theme.surface
            visible: opacity > 0
            opacity: 0
            // A launch covers at once and a switch fades the cover in over 120 ms; it fades out over
            // 300 ms from a page that shows, and goes at once from anything else.
            function follow() {
                fade.stop()
                if (screen.vm.coverVisible && !screen.vm.coverFades) {
                    cover.opacity = 1
                    return
                }
                if (!screen.vm.coverVisible && screen.vm.state !== "ready") {
                    cover.opacity = 0
                    return
                }
                fade.to = screen.vm.coverVisible ? 1 : 0
                fade.duration = screen.vm.coverVisible ? 120 : 300
                fade.start()
            }
            NumberAnimation { id: fade; target: cover; property: "opacity" }
            Component.onCompleted: cover.follow()
            Connections {
                target: screen.vm
                function onCoverChanged() { cover.follow() }
            }
            MouseArea { anchors.fill: parent; enabled: screen.vm.coverVisible; hoverEnabled: true }
            Column {
                anchors.centerIn: parent
                spacing: Ui.h(8)
                KitText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: screen.texts.coverTitle
                    textStyle: "pinTitle"
                    color: Theme.primaryText
                }
                KitText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: screen.texts.coverSubtitle
                    textStyle: "bodyCompact"
                    color: Theme.secondaryText
                }
            }
        }
    }
}
