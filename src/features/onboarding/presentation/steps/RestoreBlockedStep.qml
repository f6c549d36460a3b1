import QtQuick
import Glimmerpad

// The store's data is of a newer program: nothing to do here but update. Back leaves the sign-in.
RestorePage {
    objectName: "restoreBlockedStep"

    RestoreCard {
        title: Loc.tr3("App update required", "需要更新應用程式", "需要更新应用程序")
        message: Loc.tr3("Your store's data was saved by a newer version of the app. Please update this device, then sign in again to restore.",
                         "您門市的資料是由較新版本的應用程式儲存的。請先更新此裝置，然後再次登入以還原。",
                         "您门市的资料是由较新版本的应用程序保存的。请先更新此设备，然后再次登录以还原。")
    }
}
