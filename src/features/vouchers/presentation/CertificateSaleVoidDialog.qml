pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// Before a certificate's sale is voided: everything on the ticket is listed, because the whole
// ticket is voided. A tap outside cancels; "Continue to void" answers true.
KitDialog {
    id: dialog
    objectName: "certificateVoidConfirm"
    property var sale: ({})
    panelWidth: Ui.w(460)
    title: sale.title || ""
    Text {
        width: parent.width
        text: dialog.sale.intro || ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    ScrollView {
        width: parent.width
        height: Math.min(lines.implicitHeight, Ui.h(300))
        clip: true
        ColumnLayout {
            id: lines
            width: dialog.width - 2 * dialog.padding
            spacing: Ui.h(6)
            Repeater {
                model: dialog.sale.lines || []
                delegate: RowLayout {
                    id: line
                    required property var modelData
                    Layout.fillWidth: true
                    Text {
                        Layout.fillWidth: true
                        text: line.modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                        font: Theme.font("bodyLarge", Ui.sx)
                    }
                    Text {
                        text: line.modelData.amount
                        textFormat: Text.PlainText
                        color: Theme.text
                        font: Theme.font("labelStrong", Ui.sx)
                    }
                }
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.divider }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: dialog.sale.paidLabel || ""
                    color: Theme.mutedText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
                Text {
                    text: dialog.sale.paid || ""
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("labelStrong", Ui.sx)
                }
            }
            RowLayout {
                Layout.fillWidth: true
                visible: (dialog.sale.refunded || "").length > 0
                Text {
                    Layout.fillWidth: true
                    text: dialog.sale.refundedLabel || ""
                    color: Theme.mutedText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
                Text {
                    text: dialog.sale.refunded || ""
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("labelStrong", Ui.sx)
                }
            }
        }
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        Item { Layout.fillWidth: true }
        KitButton {
            objectName: "certificateVoidCancel"
            border.width: 0
            Layout.minimumHeight: Ui.h(48)
            text: dialog.sale.cancelLabel || ""
            onClicked: dialog.answer(false)
        }
        KitButton {
            objectName: "certificateVoidContinue"
            border.width: 2
            border.color: Theme.error
            Layout.minimumHeight: Ui.h(48)
            text: dialog.sale.confirmLabel || ""
            onClicked: dialog.answer(true)
        }
    }
}
