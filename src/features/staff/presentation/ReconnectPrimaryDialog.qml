import QtQuick
import QtQuick.Controls
import Glimmerpad

// "Reconnect to the main device": a scan of the store network or a typed IPv4 address.
// `accepted(address)` when confirmed; Cancel and a tap outside close it without an answer.
KitDialog {
    id: dialog
    objectName: "reconnectPrimaryDialog"
    required property ReconnectPrimaryViewModel vm
    signal accepted(string address)

    function openWith(address) {
        dialog.vm.reset(address || "")
        open()
    }

    title: Loc.tr3("Reconnect to the main device", "重新連接主機", "重新连接主机")
    panelWidth: Math.min(Ui.w(460), parent ? parent.width - Ui.w(80) : Ui.w(460))

    Connections {
        target: dialog
        function onOpened() { field.input.forceActiveFocus() }
        function onClosed() { dialog.vm.closed() }
    }
    Connections {
        target: dialog.vm
        function onAccepted(address) { dialog.close(); dialog.accepted(address) }
        function onToastError(message) { AppToast.error(message) }
    }

    Text {
        width: parent.width
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: Loc.tr3("Search the network again, or type the main device's IP address.",
                      "重新搜尋網路上的主機，或手動輸入主機的 IP 位址。",
                      "重新搜寻网络上的主机，或手动输入主机的 IP 位址。")
        color: Theme.mutedText
        font: Theme.font("bodyCompact", Ui.sx)
    }
    DialogField {
        id: field
        objectName: "reconnectIpField"
        width: parent.width
        text: dialog.vm.address
        onEdited: value => dialog.vm.address = value
        placeholderText: Loc.tr3("e.g. 192.168.1.100", "例：192.168.1.100", "例：192.168.1.100")
        inputMethodHints: Qt.ImhFormattedNumbersOnly
    }
    Text {
        objectName: "reconnectIpError"
        width: parent.width
        visible: dialog.vm.errorText.length > 0
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: dialog.vm.errorText
        color: Theme.danger
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Rectangle {
        objectName: "reconnectScanButton"
        width: parent.width
        height: Ui.h(44)
        radius: Ui.r(10)
        color: Theme.clear
        border.width: 1
        border.color: Theme.controlOutline
        opacity: dialog.vm.scanning ? 0.6 : 1
        Row {
            anchors.centerIn: parent
            spacing: Ui.w(8)
            AppIcon { visible: !dialog.vm.scanning; name: "search"; color: Theme.accent; size: Ui.r(18); anchors.verticalCenter: parent.verticalCenter }
            BusyIndicator { visible: dialog.vm.scanning; running: dialog.vm.scanning; width: Ui.r(18); height: Ui.r(18); anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Loc.tr3("Scan for Primary", "掃描主機", "扫描主机")
                textFormat: Text.PlainText
                color: Theme.accent
                font: Theme.font("bodyCompact", Ui.sx)
            }
        }
        MouseArea { anchors.fill: parent; enabled: !dialog.vm.scanning; onClicked: dialog.vm.scan() }
    }
    DialogActionsRow {
        secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
        primaryLabel: Loc.tr3("Confirm", "確認", "确认")
        secondaryName: "reconnectCancelButton"
        primaryName: "reconnectConfirmButton"
        onSecondaryClicked: dialog.close()
        onPrimaryClicked: dialog.vm.confirm()
    }
}
