pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// This device's card terminal: on or off, its brand, how it is reached and its network address,
// which a scan can find. Nothing is kept before the save button.
SettingsScaffold {
    id: screen
    objectName: "terminalSettingsScreen"
    required property TerminalSettingsViewModel vm
    required property var pageRouter

    router: pageRouter
    title: Loc.tr3("Payment Terminal", "付款終端機", "付款终端机")
    trailing: SettingsSaveIconButton {
        objectName: "terminalSettingsSave"
        tooltip: Loc.tr3("Save Settings", "儲存設定", "保存设置")
        saving: screen.vm.saving
        enabled: !screen.vm.saving
        onActivated: screen.vm.save()
    }

    SettingsToggleTile {
        objectName: "terminalEnabled"
        title: Loc.tr3("Connect a card terminal", "連接刷卡機", "连接刷卡机")
        description: screen.vm.enabled ? "" : Loc.tr3("Off: card payments are confirmed manually. Staff take the payment separately.",
                                                      "關閉時：刷卡付款由店員手動確認，收款在 POS 之外完成。",
                                                      "关闭时：刷卡付款由店员手动确认，收款在 POS 之外完成。")
        value: screen.vm.enabled
        onToggled: value => screen.vm.setEnabled(value)
    }
    SettingsCard {
        objectName: "terminalCard"
        visible: screen.vm.enabled
        FormFieldLabel {
            Layout.fillWidth: true
            label: Loc.tr3("Terminal brand", "刷卡機品牌", "刷卡机品牌")
            GlassDropdownMenu {
                objectName: "terminalBrand"
                width: parent.width
                initialValue: screen.vm.brand
                entries: [{ value: "codepay", label: "CodePay" }, { value: "dejavoo", label: "Dejavoo" }]
                onChosen: value => screen.vm.setBrand(value)
            }
        }
        FormFieldLabel {
            Layout.fillWidth: true
            label: Loc.tr3("Connection", "連線方式", "连接方式")
            GlassDropdownMenu {
                objectName: "terminalTransport"
                width: parent.width
                initialValue: screen.vm.transport
                entries: screen.vm.onTerminalOffered
                         ? [{ value: "onTerminal", label: Loc.tr3("On this CodePay terminal", "在本台 CodePay 終端機", "在本台 CodePay 终端机") },
                            { value: "lan", label: Loc.tr3("Network terminal (LAN)", "網路終端機（區網）", "网络终端机（区网）") }]
                         : [{ value: "lan", label: Loc.tr3("Network terminal (LAN)", "網路終端機（區網）", "网络终端机（区网）") }]
                onChosen: value => screen.vm.setTransport(value)
            }
        }
        Text {
            objectName: "dejavooNote"
            visible: screen.vm.brand === "dejavoo"
            Layout.fillWidth: true
            text: Loc.tr3("Dejavoo terminals connect over the network only. A refund on a Dejavoo terminal needs the customer's card presented on the terminal. Reserve a fixed IP for the terminal in your router: transactions are tracked by that address.",
                          "Dejavoo 刷卡機只能透過區網連線。在 Dejavoo 上退款時，需要持卡人把卡片放在刷卡機上。請在路由器為刷卡機固定 IP：系統用這個位址辨認每筆交易。",
                          "Dejavoo 刷卡机只能通过局域网连接。在 Dejavoo 上退款时，需要持卡人把卡片放在刷卡机上。请在路由器为刷卡机固定 IP：系统用这个地址识别每笔交易。")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.mutedText
            font: Theme.font("caption", Ui.sx)
        }
        RowLayout {
            visible: screen.vm.transport === "lan"
            Layout.fillWidth: true
            spacing: Ui.w(10)
            SettingsField {
                id: ipField
                objectName: "terminalIp"
                Layout.fillWidth: true
                label: Loc.tr3("Terminal IP", "終端機 IP", "终端机 IP")
                placeholder: "192.168.0.100"
                keyboard: "decimal"
                errorText: screen.vm.ipError
                text: screen.vm.ip
                onEdited: t => { const shown = screen.vm.editIp(t); if (ipField.text !== shown) ipField.text = shown; ipField.input.cursorPosition = shown.length }
            }
            SettingsSecondaryButton {
                objectName: "terminalScan"
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: Ui.h(22)
                enabled: !screen.vm.scanning
                opacity: enabled ? 1 : 0.5
                text: screen.vm.scanning ? Loc.tr3("Scanning…", "掃描中…", "扫描中…") : Loc.tr3("Scan", "掃描", "扫描")
                onClicked: screen.vm.scan()
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: Ui.w(Theme.space2xs)
        AppIcon { name: "info"; size: Ui.r(16); color: Theme.mutedText }
        Text {
            Layout.fillWidth: true
            text: Loc.tr3("This setting applies to this device only.", "此設定僅套用於本機。", "此设置仅套用于本机。")
            textFormat: Text.PlainText
            color: Theme.mutedText
            font: Theme.font("caption", Ui.sx)
        }
    }
}
