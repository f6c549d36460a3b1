pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// One sold gift certificate: its header, the sale actions (Refund, Void the sale) with the notes
// that explain them, its fields and its history.
SettingsScaffold {
    id: screen
    objectName: "soldCertificateDetailScreen"
    required property SoldCertificateDetailViewModel vm
    title: Loc.tr3("Gift Certificate Details", "服務券詳情", "服务券详情")
    backShown: true
    refreshAction: function() { screen.vm.refresh() }
    readonly property var actions: vm.actions
    readonly property var head: vm.header

    Repeater {
        model: screen.vm.pageState === "loading" ? 1 : 0
        delegate: SettingsState {
            Layout.fillWidth: true
            loading: true
        }
    }
    Repeater {
        model: screen.vm.pageState === "error" ? [screen.vm.loadErrorText] : []
        delegate: CertificateRecordsError {
            required property string modelData
            Layout.fillWidth: true
            Layout.preferredHeight: Ui.h(280)
            message: modelData
            onRetry: screen.vm.retry()
        }
    }
    SettingsCard {
        objectName: "certificateHeader"
        Layout.fillWidth: true
        visible: screen.vm.pageState === "data"
        RowLayout {
            width: parent.width
            spacing: Ui.w(Theme.spaceMd)
            Rectangle {
                Layout.preferredWidth: Ui.r(48)
                Layout.preferredHeight: Ui.r(48)
                radius: Ui.r(12)
                color: Theme.softAccentFill
                AppIcon { anchors.centerIn: parent; name: "ticket"; color: Theme.accent; size: Ui.r(26) }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Ui.h(2)
                Text {
                    objectName: "certificateSerial"
                    Layout.fillWidth: true
                    text: screen.head.serial || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                    font: Theme.font("displayMedium", Ui.sx)
                }
                Text {
                    Layout.fillWidth: true
                    text: screen.head.name || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.mutedText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
            }
            VoucherStatusChip {
                objectName: "certificateStatusChip"
                status: screen.head.status || ""
                refunded: screen.head.refunded || false
                label: screen.head.statusLabel || ""
            }
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        visible: screen.vm.pageState === "data" && (screen.actions.refundShown || screen.actions.voidShown)
        spacing: Ui.h(4)
        CertificateDangerButton {
            objectName: "certificateRefund"
            Layout.fillWidth: true
            visible: screen.actions.refundShown || false
            iconName: "undo"
            text: screen.actions.refundLabel || ""
            enabled: screen.actions.refundEnabled || false
            onClicked: screen.vm.refund()
        }
        Repeater {
            model: screen.actions.refundNotes || []
            delegate: Text {
                required property string modelData
                objectName: "certificateRefundNote"
                Layout.fillWidth: true
                text: modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.warning
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
        Item {
            Layout.preferredHeight: Ui.h(10)
            visible: (screen.actions.refundShown || false) && (screen.actions.voidShown || false)
        }
        CertificateDangerButton {
            objectName: "certificateVoidSale"
            Layout.fillWidth: true
            visible: screen.actions.voidShown || false
            iconName: "block"
            text: Loc.tr3("Void the sale", "作廢銷售單", "作废销售单")
            enabled: screen.actions.voidEnabled || false
            onClicked: screen.vm.voidSale()
        }
        RowLayout {
            objectName: "certificateCheckingSale"
            Layout.fillWidth: true
            visible: screen.vm.checkingSale
            spacing: Ui.w(Theme.spaceSm)
            BusyIndicator {
                Layout.preferredWidth: Ui.r(20)
                Layout.preferredHeight: Ui.r(20)
                running: parent.visible
            }
            Text {
                Layout.fillWidth: true
                text: Loc.tr3("Checking this sale…", "正在檢查這筆銷售…", "正在检查这笔销售…")
                wrapMode: Text.Wrap
                color: Theme.mutedText
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
        Repeater {
            model: screen.actions.voidNotes || []
            delegate: Text {
                required property string modelData
                objectName: "certificateVoidNote"
                Layout.fillWidth: true
                text: modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.warning
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
    }
    SettingsCard {
        objectName: "certificateFields"
        Layout.fillWidth: true
        visible: screen.vm.pageState === "data"
        ColumnLayout {
            width: parent.width
            spacing: Ui.h(Theme.spaceSm)
            Repeater {
                model: screen.vm.fields
                delegate: Row {
                    id: fieldRow
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: Ui.w(Theme.spaceMd)
                    Text {
                        width: (fieldRow.width - fieldRow.spacing) * 0.4
                        text: fieldRow.modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.mutedText
                        font: Theme.font("bodyMedium", Ui.sx)
                    }
                    Text {
                        objectName: "certificateField_" + fieldRow.modelData.key
                        width: (fieldRow.width - fieldRow.spacing) * 0.6
                        text: fieldRow.modelData.value
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                        font: Theme.font("labelStrong", Ui.sx)
                    }
                }
            }
        }
    }
    SettingsSectionHeader {
        Layout.fillWidth: true
        Layout.topMargin: Ui.h(14)
        visible: screen.vm.pageState === "data"
        iconName: "clock"
        title: Loc.tr3("History", "歷史紀錄", "历史记录")
    }
    SettingsCard {
        objectName: "certificateHistory"
        Layout.fillWidth: true
        visible: screen.vm.pageState === "data"
        ColumnLayout {
            width: parent.width
            spacing: Ui.h(Theme.spaceSm)
            Text {
                visible: screen.vm.history.length === 0
                text: Loc.tr3("No history recorded.", "沒有歷史紀錄。", "没有历史记录。")
                color: Theme.mutedText
                font: Theme.font("bodyMedium", Ui.sx)
            }
            Repeater {
                model: screen.vm.history
                delegate: ColumnLayout {
                    id: entry
                    required property var modelData
                    required property int index
                    objectName: "certificateHistory_" + index
                    Layout.fillWidth: true
                    spacing: Ui.h(2)
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                        visible: entry.index > 0
                        color: Theme.divider
                    }
                    Text {
                        text: entry.modelData.title
                        textFormat: Text.PlainText
                        color: Theme.text
                        font: Theme.font("labelStrong", Ui.sx)
                    }
                    Text {
                        Layout.fillWidth: true
                        text: entry.modelData.line
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.mutedText
                        font: Theme.font("bodyMedium", Ui.sx)
                    }
                }
            }
        }
    }
}
