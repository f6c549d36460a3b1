import QtQuick
import Glimmerpad

// The edit controls of one line of the items card: fewer and more of a product, another of a
// service, taking a certificate off, and removing the line. A control whose callback the opener
// did not give is absent; all are disabled while an edit is under way.
Row {
    id: buttons
    required property CheckoutDialogViewModel vm
    required property var line
    required property int rowIndex
    readonly property var can: vm.lineEditControls
    readonly property bool idle: can.editing !== true
    spacing: Ui.w(6)

    component EditButton: Rectangle {
        id: b
        property string glyph
        signal tapped()
        width: Ui.r(36); height: width; radius: Ui.r(10)
        color: Theme.cardSurface
        border.color: Theme.controlOutline
        opacity: enabled ? 1 : 0.45
        Text { anchors.centerIn: parent; text: b.glyph; color: Theme.primaryText; font: Theme.font("titleMedium", Ui.sx) }
        MouseArea { anchors.fill: parent; enabled: b.enabled; onClicked: b.tapped() }
    }

    EditButton {
        objectName: "checkoutLineLess_" + buttons.rowIndex
        visible: buttons.line.kind === "product" && buttons.can.quantity === true
        enabled: buttons.idle
        glyph: "−"
        onTapped: buttons.vm.setLineQuantity(buttons.line.key, buttons.line.count - 1)
    }
    EditButton {
        objectName: "checkoutLineMore_" + buttons.rowIndex
        visible: (buttons.line.kind === "product" && buttons.can.quantity === true)
                 || (buttons.line.kind === "service" && buttons.can.duplicate === true)
        enabled: buttons.idle
        glyph: "+"
        onTapped: buttons.line.kind === "product" ? buttons.vm.setLineQuantity(buttons.line.key, buttons.line.count + 1)
                                                  : buttons.vm.duplicateLine(buttons.line.key)
    }
    EditButton {
        objectName: "checkoutLineUncertificate_" + buttons.rowIndex
        visible: buttons.line.certificate === true && buttons.can.removeCertificate === true
        enabled: buttons.idle
        glyph: "⊘"
        onTapped: buttons.vm.removeCertificate(buttons.line.key)
    }
    EditButton {
        objectName: "checkoutLineRemove_" + buttons.rowIndex
        visible: buttons.line.kind !== "voucher" && buttons.can.remove === true
        enabled: buttons.idle
        glyph: "×"
        onTapped: buttons.vm.removeLine(buttons.line.key)
    }
}
