import QtQuick
import QtQuick.Layouts
import Glimmerpad

// While the cloud holds refused rows of its place's tables, the warning that the online booking
// page may not have the last change. Nothing, taking no room, while there is nothing to tell.
RowLayout {
    id: notice
    property string scope
    // Read again whenever the revision moves.
    readonly property bool rejected: CloudSaveNotices.revision >= 0 && CloudSaveNotices.rejected(notice.scope)

    visible: rejected
    Layout.fillWidth: true
    Layout.topMargin: Ui.h(Theme.spaceSm)
    spacing: Ui.w(Theme.spaceSm)
    AppIcon {
        Layout.alignment: Qt.AlignTop
        name: "warning"
        size: Ui.r(16)
        color: Theme.error
    }
    KitText {
        objectName: "cloudSyncRejectedText"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        textStyle: "caption"
        color: Theme.error
        text: notice.scope === "menu"
              ? Loc.tr3("The cloud rejected the last change to the menu, so Online Booking may not have it. Save the item again, and if this stays, contact support.",
                        "雲端拒絕了菜單的最近一次變更，線上預約可能沒有收到。請再儲存一次該項目；若仍出現此訊息，請聯絡客服。",
                        "云端拒绝了菜单的最近一次变更，线上预约可能没有收到。请再保存一次该项目；若仍出现此消息，请联系客服。")
              : Loc.tr3("The cloud rejected the last change to these settings, so Online Booking may not have it. Save again, and if this stays, contact support.",
                        "雲端拒絕了這些設定的最近一次變更，線上預約可能沒有收到。請再儲存一次；若仍出現此訊息，請聯絡客服。",
                        "云端拒绝了这些设置的最近一次变更，线上预约可能没有收到。请再保存一次；若仍出现此消息，请联系客服。")
    }
}
