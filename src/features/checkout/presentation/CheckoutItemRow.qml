import QtQuick
import QtQuick.Layouts
import Glimmerpad

// One row of the items card: the name with its count, who did it or what covers it, the price, and
// the controls the opener's callbacks allow (fewer and more, the certificate taken off, Remove).
// A control without its callback is absent or drawn off; every edit goes through the dialog.
Rectangle {
    id: row
    property CheckoutDialogViewModel vm
    property var line: ({})
    readonly property bool editing: line.editing === true
    readonly property bool covered: (line.coveredText || "").length > 0
    objectName: "checkoutItem_" + line.key
    implicitHeight: Math.max(Ui.h(60), content.implicitHeight + Ui.h(16))
    radius: Ui.r(8)
    color: Theme.surface
    border.color: Theme.cardOutline

    RowLayout {
        id: content
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: Ui.w(12); rightMargin: Ui.w(8) }
        spacing: Ui.w(10)
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Ui.h(2)
            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                Text {
                    objectName: "checkoutItemName"
                    Layout.fillWidth: row.line.count <= 1
                    text: row.line.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.primaryText
                    font: Theme.font("labelLarge", Ui.sx)
                }
                Text {
                    visible: row.line.count > 1
                    text: " ×" + row.line.count
                    color: Theme.primaryText
                    font: Theme.font("labelLarge", Ui.sx)
                }
                Item { Layout.fillWidth: row.line.count > 1 }
            }
            RowLayout {
                visible: (row.line.detail || "").length > 0 || row.covered
                Layout.fillWidth: true
                spacing: Ui.w(8)
                Text {
                    visible: (row.line.detail || "").length > 0
                    Layout.fillWidth: !row.covered
                    text: row.line.detail || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.secondaryText
                    font: Theme.font("bodyCompact", Ui.sx)
                }
                Rectangle {
                    objectName: "checkoutCoveredChip"
                    visible: row.covered
                    Layout.fillWidth: true
                    // Rounded up: a layout that rounds the chip down by a fraction of a pixel would elide it.
                    Layout.maximumWidth: Math.ceil(coveredLabel.implicitWidth) + Ui.w(16) + 1
                    Layout.minimumWidth: Ui.w(40)
                    implicitHeight: Ui.h(22)
                    radius: height / 2
                    color: Theme.softSuccessFill
                    Text {
                        id: coveredLabel
                        anchors { fill: parent; leftMargin: Ui.w(8); rightMargin: Ui.w(8) }
                        verticalAlignment: Text.AlignVCenter
                        text: row.line.coveredText || ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.success
                        font: Theme.font("caption", Ui.sx)
                    }
                }
            }
        }
        Text {
            objectName: "checkoutItemListPrice"
            visible: row.covered
            text: row.line.listPrice || ""
            // The price before the cover, struck through.
            readonly property font struck: {
                const f = Theme.font("bodyCompact", Ui.sx)
                f.strikeout = true
                return f
            }
            font: struck
            color: Theme.mutedText
        }
        Text {
            objectName: "checkoutItemPrice"
            text: row.line.price
            color: Theme.primaryText
            font: Theme.font("titleMedium", Ui.sx)
        }
        IconActionButton {
            objectName: "checkoutRemoveCertificate_" + row.line.key
            visible: row.line.removeCertificate === true
            enabled: !row.editing
            iconName: "block"
            iconColor: Theme.secondaryText
            onTapped: row.vm.removeCertificate(row.line.key)
        }
        // Fewer and more: no bounds of its own, the row decides which side works.
        Rectangle {
            objectName: "checkoutQtyStepper_" + row.line.key
            visible: row.line.stepper === true
            implicitWidth: Ui.r(48) * 2 + Ui.w(36) + 2
            implicitHeight: Ui.r(48)
            radius: Ui.r(8)
            color: Theme.panelBackground
            border.color: Theme.controlOutline
            clip: true
            Row {
                anchors.centerIn: parent
                StepperCell {
                    objectName: "checkoutQtyMinus_" + row.line.key
                    glyph: "−"
                    glyphColor: Theme.primaryText
                    label: Loc.tr3("Decrease quantity", "減少數量", "减少数量")
                    active: row.line.minus === true && !row.editing
                    onTapped: row.line.kind === "product" && row.line.count >= 2
                              ? row.vm.setLineQuantity(row.line.key, row.line.count - 1)
                              : row.vm.removeLine(row.line.lastKey)
                }
                Rectangle {
                    width: Ui.w(36) + 2
                    height: Ui.r(48)
                    color: Theme.surface
                    border.color: Theme.controlOutline
                    Text {
                        anchors.centerIn: parent
                        text: row.line.count
                        color: Theme.primaryText
                        font: Theme.font("labelLarge", Ui.sx)
                    }
                }
                StepperCell {
                    objectName: "checkoutQtyPlus_" + row.line.key
                    glyph: "+"
                    glyphColor: Theme.accentText
                    label: Loc.tr3("Increase quantity", "增加數量", "增加数量")
                    active: row.line.plus === true && !row.editing
                    onTapped: row.line.kind === "product" ? row.vm.setLineQuantity(row.line.key, row.line.count + 1)
                                                          : row.vm.duplicateLine(row.line.key)
                }
            }
        }
        LineOverflowMenu {
            objectName: "checkoutOverflow_" + row.line.key
            visible: row.line.overflow === true
            enabled: !row.editing
            iconSize: 16
            removeLabel: Loc.tr3("Remove", "移除", "移除")
            onRemoveChosen: row.line.kind === "service" ? row.vm.removeLines(row.line.keys)
                                                        : row.vm.removeLine(row.line.key)
        }
    }

    component StepperCell: Rectangle {
        id: cell
        property string glyph
        property color glyphColor
        property string label
        property bool active: false
        signal tapped()
        width: Ui.r(48)
        height: Ui.r(48)
        color: Theme.panelBackground
        Accessible.role: Accessible.Button
        Accessible.name: label
        Text {
            anchors.centerIn: parent
            text: cell.glyph
            opacity: cell.active ? 1 : 0.4
            color: cell.glyphColor
            font: Theme.font("titleMedium", Ui.sx)
        }
        MouseArea {
            anchors.fill: parent
            enabled: cell.active
            onClicked: {
                AppHaptics.selectionClick()
                cell.tapped()
            }
        }
    }
}
