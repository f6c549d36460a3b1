pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// This device's receipt printer and the store's receipt language: how the printer is reached, the
// three printing switches, the network scan, the USB list and a test receipt.
SettingsScaffold {
    id: screen
    objectName: "printerSettingsScreen"
    required property PrinterSettingsViewModel vm
    required property var pageRouter

    router: pageRouter
    title: Loc.tr3("Receipt Printer", "收據印表機", "收据打印机")
    trailing: SettingsSaveIconButton {
        objectName: "printerSettingsSave"
        visible: screen.vm.loaded
        enabled: !screen.vm.saving
        tooltip: Loc.tr3("Save Settings", "儲存設定", "保存设置")
        saving: screen.vm.saving
        onActivated: screen.vm.save()
    }
    Component.onCompleted: vm.load()

    SettingsState {
        visible: !screen.vm.loaded
        asSliver: true
        loading: screen.vm.loadError.length === 0
        error: screen.vm.loadError.length > 0 ? screen.vm.loadError : undefined
    }
    SettingsSecondaryButton {
        objectName: "printerSettingsRetry"
        Layout.alignment: Qt.AlignHCenter
        visible: !screen.vm.loaded && screen.vm.loadError.length > 0
        text: Loc.tr3("Retry", "重試", "重试")
        onClicked: screen.vm.load()
    }

    ColumnLayout {
        objectName: "printerSettingsBody"
        visible: screen.vm.loaded
        Layout.fillWidth: true
        spacing: Ui.h(Theme.spaceMd)

        SettingsCard {
            FormFieldLabel {
                Layout.fillWidth: true
                label: Loc.tr3("Connection", "連線方式", "连接方式")
                GlassDropdownMenu {
                    objectName: "printerTransport"
                    width: parent.width
                    initialValue: screen.vm.transport
                    entries: [
                        { value: "none", label: Loc.tr3("Off", "關閉", "关闭") },
                        { value: "network", label: Loc.tr3("Network (Wi-Fi)", "網路 (Wi-Fi)", "网络 (Wi-Fi)") },
                        { value: "usb", label: "USB" }
                    ]
                    onChosen: value => screen.vm.setTransport(value)
                }
            }
            RowLayout {
                visible: screen.vm.transport === "network"
                Layout.fillWidth: true
                spacing: Ui.w(Theme.spaceSm)
                SettingsField {
                    id: ipField
                    objectName: "printerIp"
                    Layout.fillWidth: true
                    label: Loc.tr3("Printer IP", "印表機 IP", "打印机 IP")
                    placeholder: "192.168.0.50"
                    keyboard: "decimal"
                    text: screen.vm.address
                    onEdited: t => { const shown = screen.vm.editAddress(t); if (ipField.text !== shown) ipField.text = shown; ipField.input.cursorPosition = shown.length }
                }
                SettingsSecondaryButton {
                    objectName: "printerScan"
                    Layout.alignment: Qt.AlignBottom
                    enabled: !screen.vm.scanning
                    opacity: enabled ? 1 : 0.5
                    text: screen.vm.scanning ? Loc.tr3("Scanning…", "掃描中…", "扫描中…") : Loc.tr3("Scan", "掃描", "扫描")
                    onClicked: screen.vm.scanNetwork()
                }
            }
            SettingsField {
                id: portField
                objectName: "printerPort"
                visible: screen.vm.transport === "network"
                label: Loc.tr3("Port", "連接埠", "连接埠")
                placeholder: "9100"
                keyboard: "number"
                text: screen.vm.port
                onEdited: t => { screen.vm.setPort(t); if (portField.text !== screen.vm.port) portField.text = screen.vm.port }
            }
            FormFieldLabel {
                visible: screen.vm.transport === "usb"
                Layout.fillWidth: true
                label: Loc.tr3("USB device", "USB 裝置", "USB 设备")
                RowLayout {
                    width: parent.width
                    Text {
                        objectName: "printerUsbDevice"
                        Layout.fillWidth: true
                        text: screen.vm.usbDevice.length > 0 ? screen.vm.usbDevice : "—"
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: screen.vm.usbDevice.length > 0 ? Theme.text : Theme.mutedText
                        font: Theme.font("bodyMedium", Ui.sx)
                    }
                    SettingsSecondaryButton {
                        objectName: "printerUsbScan"
                        text: Loc.tr3("Scan", "掃描", "扫描")
                        onClicked: screen.vm.scanUsb()
                    }
                }
            }
        }
        SettingsToggleTile {
            objectName: "printerAutoPrint"
            title: Loc.tr3("Auto-print on checkout", "結帳時自動列印", "结账时自动打印")
            value: screen.vm.autoPrint
            onToggled: value => screen.vm.setSwitch("autoPrint", value)
        }
        SettingsToggleTile {
            objectName: "printerOpenDrawer"
            title: Loc.tr3("Open cash drawer on cash payment", "現金付款時開錢箱", "现金付款时开钱箱")
            value: screen.vm.openDrawer
            onToggled: value => screen.vm.setSwitch("openDrawer", value)
        }
        SettingsToggleTile {
            objectName: "printerCustomerCopy"
            title: Loc.tr3("Also auto-print a customer copy for card payments", "刷卡付款時，自動多印一份給顧客的收據", "刷卡付款时，自动多印一份给顾客的收据")
            value: screen.vm.customerCopyForCard
            onToggled: value => screen.vm.setSwitch("customerCopyForCard", value)
        }
        SettingsCard {
            FormFieldLabel {
                Layout.fillWidth: true
                label: Loc.tr3("Receipt language", "收據語言", "收据语言")
                GlassDropdownMenu {
                    objectName: "receiptLanguage"
                    width: parent.width
                    initialValue: screen.vm.receiptLanguage
                    entries: [
                        { value: "en", label: "English" },
                        { value: "zh", label: "中文" },
                        { value: "both", label: Loc.tr3("Bilingual (English · 中文)", "雙語 (English · 中文)", "双语 (English · 中文)") }
                    ]
                    onChosen: value => screen.vm.setReceiptLanguage(value)
                }
            }
        }
        SettingsCard {
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: Loc.tr3("Test Print", "測試列印", "测试打印")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("bodyMedium", Ui.sx)
                }
                SettingsSecondaryButton {
                    objectName: "printerTestPrint"
                    enabled: !screen.vm.testing
                    opacity: enabled ? 1 : 0.5
                    text: Loc.tr3("Test Print", "測試列印", "测试打印")
                    onClicked: screen.vm.testPrint()
                }
            }
        }
    }
}
