pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// The tip split panel: one editable share per staff member, staff added through a searchable
// picker, and the status line that compares the shares with the tip. Confirm answers the shares;
// Cancel keeps the split the checkout had.
Rectangle {
    id: panel
    required property TipSplitPanelViewModel model
    property string title
    // The panel's words (a map of texts; its keys are read as they are).
    readonly property var texts: panel.model ? panel.model.texts : ({})
    signal confirmed(var shares)
    signal cancelled()

    objectName: "checkoutTipSplitPrompt"
    width: Ui.w(520)
    height: column.implicitHeight + Ui.h(48)
    radius: Ui.r(20)
    color: Theme.surface
    border.color: Theme.border

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(24) }
        spacing: Ui.h(12)
        Text {
            Layout.fillWidth: true
            text: panel.title
            wrapMode: Text.Wrap
            color: Theme.text
            font: Theme.font("dialogTitle", Ui.sx)
        }
        Flickable {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(rowsColumn.implicitHeight, Ui.h(360))
            contentHeight: rowsColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ColumnLayout {
                id: rowsColumn
                width: parent.width
                spacing: Ui.h(8)
                Repeater {
                    model: panel.model ? panel.model.rowCount : 0
                    delegate: TipSplitRowTile {
                        required property int index
                        Layout.fillWidth: true
                        split: panel.model
                        row: panel.model.rows[index] || ({})
                        rowIndex: index
                    }
                }
            }
        }
        Item {
            id: addStaff
            objectName: "checkoutTipSplitAddStaff"
            visible: panel.model !== null && panel.model.canAddStaff
            Layout.fillWidth: true
            implicitHeight: Ui.h(48)
            Row {
                anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                spacing: Ui.w(8)
                AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "plus"; color: Theme.accentText; size: Ui.w(18) }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: panel.texts.addStaff ?? ""
                    color: Theme.accentText
                    font: Theme.font("labelLarge", Ui.sx)
                }
            }
            MouseArea { anchors.fill: parent; onClicked: picker.visible ? picker.close() : picker.open() }
        }
        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: Theme.divider
        }
        TipSplitStatus {
            Layout.fillWidth: true
            status: panel.model ? panel.model.status : ({})
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            KitButton { objectName: "checkoutTipSplitCancel"; text: Loc.cancel; onClicked: panel.cancelled() }
            KitButton {
                objectName: "checkoutTipSplitConfirm"
                filled: true
                enabled: panel.model !== null && panel.model.canConfirm
                text: Loc.tr3("Confirm", "確認", "确认")
                onClicked: panel.confirmed(panel.model.answer())
            }
        }
    }

    // The staff not on a row yet, under Add staff: search by any part of a name; those working now
    // come first.
    KitMenu {
        id: picker
        objectName: "checkoutTipSplitPicker"
        property string query
        opener: addStaff
        width: addStaff.width
        padding: Ui.w(12)
        onAboutToShow: { query = ""; search.text = "" }
        onOpened: search.input.forceActiveFocus()
        ColumnLayout {
            width: picker.availableWidth
            spacing: Ui.h(8)
            DialogField {
                id: search
                objectName: "checkoutTipSplitSearch"
                Layout.fillWidth: true
                placeholderText: panel.texts.searchHint ?? ""
                onEdited: (text) => picker.query = text
            }
            ListView {
                id: pickerList
                objectName: "checkoutTipSplitPickerList"
                Layout.fillWidth: true
                // As tall as its rows (or the line saying there is nobody), at most five rows.
                Layout.preferredHeight: Math.min(Math.max(contentHeight, Ui.h(52)), Ui.h(260))
                clip: true
                model: panel.model && picker.visible ? panel.model.pickerRows(picker.query) : []
                delegate: Item {
                    id: option
                    required property var modelData
                    objectName: "checkoutTipSplitOption_" + option.modelData.staffId
                    width: pickerList.width
                    height: Ui.h(52)
                    RowLayout {
                        anchors { fill: parent; leftMargin: Ui.w(8); rightMargin: Ui.w(8) }
                        spacing: Ui.w(8)
                        Text {
                            Layout.fillWidth: true
                            text: option.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.primaryText
                            font: Theme.font("bodyLarge", Ui.sx)
                        }
                        Rectangle {
                            visible: option.modelData.offShift === true
                            implicitWidth: offText.implicitWidth + Ui.w(14)
                            implicitHeight: Ui.h(22)
                            radius: height / 2
                            color: Theme.offShiftFill
                            Text {
                                id: offText
                                anchors.centerIn: parent
                                text: panel.texts.offShift ?? ""
                                color: Theme.offShiftText
                                font: Theme.font("caption", Ui.sx)
                            }
                        }
                    }
                    Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 1; color: Theme.divider }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            // Added before the picker closes: closing takes this row away.
                            panel.model.addStaff(option.modelData.staffId)
                            picker.close()
                        }
                    }
                }
                Text {
                    objectName: "checkoutTipSplitNoStaff"
                    anchors.centerIn: parent
                    visible: pickerList.count === 0
                    text: panel.texts.noStaff ?? ""
                    color: Theme.secondaryText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
            }
        }
    }

    // One staff member's share: initials, name, the amount and a remove button.
    component TipSplitRowTile: RowLayout {
        id: tile
        required property TipSplitPanelViewModel split
        property var row
        property int rowIndex
        objectName: "checkoutTipSplitRow_" + rowIndex
        spacing: Ui.w(12)
        Rectangle {
            Layout.preferredWidth: Ui.r(32)
            Layout.preferredHeight: Ui.r(32)
            radius: width / 2
            color: Theme.withAlpha(Theme.accent, 0.15)
            border.color: Theme.withAlpha(Theme.accent, 0.35)
            Text {
                anchors.centerIn: parent
                text: tile.row.initials
                textFormat: Text.PlainText
                color: Theme.accent
                font: Theme.font("labelLarge", Ui.sx)
            }
        }
        Text {
            Layout.fillWidth: true
            text: tile.row.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.primaryText
            font: Theme.font("bodyLarge", Ui.sx)
        }
        TextField {
            id: amount
            objectName: "checkoutTipSplitAmount_" + tile.rowIndex
            Layout.preferredWidth: Ui.w(120)
            implicitHeight: Ui.h(48)
            leftPadding: Ui.w(28)
            text: tile.row.amountText
            horizontalAlignment: TextInput.AlignRight
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            color: Theme.text
            font: Theme.font("labelLarge", Ui.sx)
            onTextEdited: {
                const kept = tile.split.setAmount(tile.rowIndex, text)
                if (kept !== text)
                    text = kept
            }
            background: Rectangle {
                radius: Ui.r(12)
                color: Theme.inputFill
                border.width: amount.activeFocus ? 2 : 1
                border.color: amount.activeFocus ? Theme.accent : Theme.controlOutline
                Text {
                    anchors { left: parent.left; leftMargin: Ui.w(12); verticalCenter: parent.verticalCenter }
                    text: "$"
                    color: Theme.mutedText
                    font: amount.font
                }
            }
        }
        Item {
            objectName: "checkoutTipSplitRemove_" + tile.rowIndex
            Layout.preferredWidth: Ui.r(48)
            Layout.preferredHeight: Ui.r(48)
            Rectangle {
                anchors.centerIn: parent
                width: Ui.r(22); height: width; radius: width / 2
                color: Theme.clear
                border.color: Theme.error
                border.width: 2
                Rectangle { anchors.centerIn: parent; width: parent.width * 0.5; height: 2; color: Theme.error }
            }
            MouseArea { anchors.fill: parent; onClicked: tile.split.removeRow(tile.rowIndex) }
        }
    }

    // How the shares stand against the tip, and why a terminal tip cannot change here.
    component TipSplitStatus: ColumnLayout {
        id: box
        property var status
        objectName: "checkoutTipSplitStatus"
        spacing: Ui.h(6)
        readonly property color toneColor: status.tone === "error" ? Theme.error
                                         : status.tone === "success" ? Theme.success
                                         : status.tone === "primary" ? Theme.primaryText : Theme.secondaryText
        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "checkoutTipSplitTotal"
                Layout.fillWidth: true
                text: box.status.totalText || ""
                elide: Text.ElideRight
                maximumLineCount: 1
                color: box.status.fixed ? Theme.secondaryText : Theme.primaryText
                font: Theme.font(box.status.fixed ? "bodyCompact" : "labelLarge", Ui.sx)
            }
            Text {
                objectName: "checkoutTipSplitNote"
                visible: text.length > 0
                horizontalAlignment: Text.AlignRight
                text: box.status.noteText || ""
                color: box.toneColor
                font: Theme.font("labelLarge", Ui.sx)
                Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            visible: (box.status.lockText || "").length > 0
            spacing: Ui.w(6)
            AppIcon { name: "lock"; color: Theme.secondaryText; size: Ui.w(16) }
            Text {
                Layout.fillWidth: true
                text: box.status.lockText || ""
                wrapMode: Text.Wrap
                color: Theme.secondaryText
                font: Theme.font("bodyCompact", Ui.sx)
            }
        }
    }
}
