pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// The booking link as a QR code on a white card that customers scan; "Share QR code" hands the
// card as a PNG to the share sheet, "Done" closes (a share under way goes on).
KitDialog {
    id: dialog
    objectName: "bookingQrDialog"
    required property AppointmentGeneralSettingsViewModel vm
    title: Loc.tr3("Booking QR code", "預約 QR 碼", "预约二维码")
    panelWidth: Math.min(Ui.w(360), 360 * Ui.sr)
    onOpened: dialog.vm.qrDialogOpened()

    QrCodeItem {
        objectName: "bookingQrCode"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Ui.r(264)
        height: Ui.r(264)
        text: dialog.vm.bookingUrl
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        KitButton {
            id: share
            objectName: "bookingQrShare"
            enabled: !dialog.vm.qrSharing
            implicitWidth: Math.max(shareLabel.implicitWidth + Ui.w(56), Ui.w(96))
            text: ""
            RowLayout {
                anchors.centerIn: parent
                spacing: Ui.w(Theme.spaceSm)
                BusyIndicator {
                    objectName: "bookingQrSharing"
                    visible: dialog.vm.qrSharing
                    running: visible
                    Layout.preferredWidth: Ui.r(16)
                    Layout.preferredHeight: Ui.r(16)
                }
                Text {
                    id: shareLabel
                    text: Loc.tr3("Share QR code", "分享 QR 碼", "分享二维码")
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("textButton", Ui.sx)
                }
            }
            onClicked: dialog.vm.shareQr()
        }
        Item { Layout.fillWidth: true }
        KitButton {
            objectName: "bookingQrDone"
            filled: true
            text: Loc.tr3("Done", "完成", "完成")
            onClicked: dialog.answer(undefined)
        }
    }
}
