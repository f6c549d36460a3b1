import QtQuick
import QtQuick.Layouts
import Glimmerpad

// After a save of its place, the muted line that the change is not on the online booking page yet,
// until the cloud has confirmed it. Nothing, taking no room, while there is nothing to tell.
RowLayout {
    id: line
    property string scope
    // Read again whenever the revision moves.
    readonly property string waiting: CloudSaveNotices.revision >= 0 ? CloudSaveNotices.waiting(line.scope) : ""

    visible: waiting.length > 0
    Layout.fillWidth: true
    Layout.topMargin: Ui.h(Theme.spaceSm)
    spacing: Ui.w(Theme.spaceSm)
    AppIcon {
        Layout.alignment: Qt.AlignTop
        name: line.waiting === "offline" ? "cloud-off" : "cloud-upload"
        size: Ui.r(16)
        color: Theme.mutedText
    }
    KitText {
        objectName: "cloudSyncWaitingText"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        textStyle: "caption"
        color: Theme.mutedText
        text: line.waiting === "offline"
              ? Loc.tr3("Not on Online Booking yet: this device is offline. It will sync when the internet is back.",
                        "尚未同步到線上預約：本機目前離線，網路恢復後會自動同步。",
                        "尚未同步到线上预约：本机目前离线，网络恢复后会自动同步。")
              : Loc.tr3("Not on Online Booking yet: waiting for the cloud to confirm.",
                        "尚未同步到線上預約：等待雲端確認。",
                        "尚未同步到线上预约：等待云端确认。")
    }
}
