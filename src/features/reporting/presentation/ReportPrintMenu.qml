pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// How to print a report section: a sheet at the bottom of the window with two rows. A row closes it
// with its choice (0 receipt, 1 PDF); a tap outside closes it without one.
Popup {
    id: sheet
    objectName: "reportPrintMenu"
    signal result(var value)
    property bool answered: false

    parent: Overlay.overlay
    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    width: parent ? Math.min(parent.width, Ui.w(560)) : Ui.w(560)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0
    topPadding: Ui.h(10)
    bottomPadding: Ui.h(16)
    Overlay.modal: Rectangle { color: Theme.scrim }
    background: Rectangle {
        radius: Ui.r(Theme.radius2xl)
        color: Theme.sheetFill
        border.width: 1
        border.color: Theme.sheetOutline
        // Square lower corners: the sheet stands on the window's edge.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 1
            anchors.rightMargin: 1
            height: parent.radius
            color: Theme.sheetFill
        }
    }
    onClosed: if (!answered) { answered = true; result(undefined) }
    onOpened: answered = false

    function choose(value) {
        if (answered)
            return
        answered = true
        close()
        result(value)
    }

    contentItem: Column {
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Ui.w(40)
            height: Ui.h(4)
            radius: height / 2
            color: Theme.divider
        }
        Item { width: 1; height: Ui.h(8) }
        Repeater {
            model: [
                { "name": "reportPrintReceipt", "icon": "receipt", "value": 0,
                  "label": Loc.tr3("Print receipt", "列印收據", "打印收据") },
                { "name": "reportPrintPdf", "icon": "note", "value": 1,
                  "label": Loc.tr3("Print / Save PDF", "列印 / 儲存 PDF", "打印 / 保存 PDF") }
            ]
            delegate: Rectangle {
                id: row
                required property var modelData
                objectName: modelData.name
                width: sheet.width
                height: Ui.h(56)
                color: rowArea.pressed ? Theme.pressedFill : Theme.clear
                AppIcon {
                    id: rowIcon
                    anchors.left: parent.left
                    anchors.leftMargin: Ui.w(24)
                    anchors.verticalCenter: parent.verticalCenter
                    name: row.modelData.icon
                    size: Ui.r(22)
                    color: Theme.secondaryText
                }
                Text {
                    anchors.left: rowIcon.right
                    anchors.leftMargin: Ui.w(20)
                    anchors.right: parent.right
                    anchors.rightMargin: Ui.w(24)
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                    font: Theme.font("bodyLarge", Ui.sx)
                }
                MouseArea {
                    id: rowArea
                    anchors.fill: parent
                    onClicked: sheet.choose(row.modelData.value)
                }
            }
        }
    }
}
