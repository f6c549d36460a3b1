import QtQuick
import Glimmerpad

// Before a restore: what it does, with Cancel and the restore itself.
RestorePage {
    id: step
    objectName: "restoreConfirmStep"
    required property SignInPanelViewModel signIn

    RestoreCard {
        title: Loc.tr3("Restore main POS on this device?", "要在這台裝置還原主機 POS 嗎？", "要在这台设备还原主机 POS 吗？")
        message: Loc.tr3("This will download store data from the cloud and make this device the main POS for this store. Only continue if you are replacing or reinstalling your main POS.",
                         "這會從雲端下載店家資料，並讓這台裝置成為此店家的主機 POS。只有在您要更換或重新安裝主機 POS 時才繼續。",
                         "这会从云端下载店家资料，并让这台设备成为此店家的主机 POS。只有在您要更换或重新安装主机 POS 时才继续。")
        RestoreCardButton {
            objectName: "restoreCancel"
            label: Loc.tr3("Cancel", "取消", "取消")
            onTapped: step.signIn.cancelRestore()
        }
        RestoreCardButton {
            objectName: "restoreConfirm"
            primary: true
            label: Loc.tr3("Yes, Restore Main POS", "是，還原主機 POS", "是，还原主机 POS")
            onTapped: step.signIn.confirmRestore()
        }
    }
}
