import QtQuick
import Glimmerpad

// The restore is done and the store has its staff: the screen's bar leads on.
OnboardingAllSet {
    objectName: "restoreFinishStep"
    title: "05 " + Loc.tr3("You're All Set!", "全部完成！", "全部完成！")
    body: Loc.tr3("Store restored successfully. This device is now ready to use as the main POS.",
                  "店家已成功還原。這台裝置現在可作為主機 POS 使用。", "店家已成功还原。这台设备现在可作为主机 POS 使用。")
}
