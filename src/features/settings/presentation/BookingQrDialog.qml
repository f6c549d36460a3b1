pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Glimmerpad

// The booking link as a QR code on a white card that customers scan; "Share QR code" saves the
// card as a PNG where the staff choose, "Done" closes.
KitDialog {
    id: dialog
    objectName: "bookingQrDialog"
    required property AppointmentGeneralSettingsViewModel vm
    title: Loc.tr3("Booking QR code", "預約 QR 碼", "预约二维码")
    panelWidth: Math.min(Ui.w(360), 360 * Ui.sr)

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
            objectName: "bookingQrShare"
            enabled: !dialog.vm.qrSharing
            text: dialog.vm.qrSharing ? Loc.tr3("Saving…", "儲存中…", "保存中…") : Loc.tr3("Share QR code", "分享 QR 碼", "分享二维码")
            onClicked: {
                dialog.vm.beginQrShare()
                saver.open()
            }
        }
        Item { Layout.fillWidth: true }
        KitButton {
            objectName: "bookingQrDone"
            filled: true
            text: Loc.tr3("Done", "完成", "完成")
            onClicked: dialog.answer(undefined)
        }
    }
    FileDialog {
        id: saver
        fileMode: FileDialog.SaveFile
        title: Loc.tr3("Share QR code", "分享 QR 碼", "分享二维码")
        nameFilters: ["PNG (*.png)"]
        onAccepted: dialog.vm.finishQrShare(saver.selectedFile)
        onRejected: dialog.vm.finishQrShare("")
    }
}
