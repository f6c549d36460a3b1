import QtQuick
import QtQuick.Controls
import Glimmerpad

// The primary's address: typed on the number keys, or found by a scan of the network. Confirm
// closes with the trimmed address once it is a valid IPv4 address; Cancel closes with nothing.
KitDialog {
    id: dialog
    objectName: "primaryAddressDialog"
    required property PrimaryAddressDialogModel vm
    dismissible: false
    panelWidth: Math.min(Ui.w(460), 460 * Ui.sr)
    title: Loc.tr3("Primary IP Address", "主機 IP 位址", "主机 IP 位址")
    Connections {
        target: dialog.vm
        function onConfirmed(address) { dialog.answer(address) }
    }
    onOpened: field.input.forceActiveFocus()

    Column {
        width: parent.width
        spacing: Ui.h(Theme.spaceMd)
        GlassTextField {
            id: field
            objectName: "primaryAddressField"
            width: parent.width
            text: dialog.vm.text
            hintText: Loc.tr3("e.g. 192.168.1.100", "例：192.168.1.100", "例：192.168.1.100")
            errorText: dialog.vm.errorText
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onEdited: (value) => dialog.vm.text = value
            onAccepted: dialog.vm.confirm()
        }
        Rectangle {
            objectName: "primaryAddressScan"
            width: parent.width
            implicitHeight: Ui.h(48)
            radius: Ui.r(Theme.radiusLg)
            color: Theme.withAlpha(Theme.cardSurface, 0)
            border.width: 1
            border.color: Theme.controlOutline
            enabled: !dialog.vm.scanning
            opacity: enabled ? 1 : 0.6
            Row {
                anchors.centerIn: parent
                spacing: Ui.w(Theme.spaceSm)
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !dialog.vm.scanning
                    name: "search"
                    size: Ui.r(18)
                    color: Theme.accent
                }
                BusyIndicator {
                    objectName: "primaryAddressScanSpinner"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: dialog.vm.scanning
                    running: visible
                    implicitWidth: Ui.r(18)
                    implicitHeight: Ui.r(18)
                    palette.dark: Theme.accent
                }
                KitText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Loc.tr3("Scan for Primary", "掃描主機", "扫描主机")
                    textStyle: "textButton"
                    color: Theme.accent
                }
            }
            MouseArea {
                anchors.fill: parent
                enabled: parent.enabled
                onClicked: dialog.vm.scan()
            }
        }
        DialogActionsRow {
            width: parent.width
            secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
            secondaryName: "primaryAddressCancel"
            primaryLabel: Loc.tr3("Confirm", "確認", "确认")
            primaryName: "primaryAddressConfirm"
            onSecondaryClicked: dialog.answer(undefined)
            onPrimaryClicked: dialog.vm.confirm()
        }
    }
}
