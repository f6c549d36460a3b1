import QtQuick
import QtQuick.Controls
import Glimmerpad

// The first page of the sign-in road: add this device to a store, restore a store's main device,
// or open a new store under the account.
Flickable {
    id: step
    objectName: "signInLandingStep"
    signal addDevice()
    signal restoreMainPos()
    signal openNewStore()

    contentWidth: width
    contentHeight: column.implicitHeight + Ui.h(24)
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    Column {
        id: column
        width: Math.min(step.width, Ui.w(560))
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Ui.h(14)

        OnboardingStepHeader {
            width: parent.width
            title: "01 " + Loc.tr3("Welcome", "歡迎", "欢迎")
            subtitle: Loc.tr3("Choose how you would like to proceed.", "請選擇您想如何繼續。", "请选择您想如何继续。")
        }
        Item { width: 1; height: Ui.h(14) }
        OnboardingChoiceCard {
            objectName: "signInAddDevice"
            width: parent.width
            // A key.
            glyph: ({ pathData: "M20 6C23.31 6 26 8.69 26 12C26 15.31 23.31 18 20 18C19.2 18 18.44 17.84 17.74 17.56L15 20.3H12.5V22.8H10V25.3H6V21.3L14.44 12.86C14.16 12.16 14 11.4 14 10.6M21.5 10.5H21.51", color: Theme.firstRunDeepIndigo })
            iconBackground: Theme.firstRunHairline
            title: Loc.tr3("Add an extra device", "新增一台裝置", "新增一台设备")
            subtitle: Loc.tr3("Use this for a new tablet, register, or front desk device.", "適用於新的平板、收銀機或櫃台裝置。",
                              "适用于新的平板、收银机或柜台设备。")
            onTapped: step.addDevice()
        }
        OnboardingChoiceCard {
            objectName: "signInRestoreMainPos"
            width: parent.width
            // A shop front with its awning.
            glyph: ({ pathData: "M5 13V26H27V13M3 6H29L27 13C27 14.66 25.66 16 24 16C22.34 16 21 14.66 21 13C21 14.66 19.66 16 18 16H14C12.34 16 11 14.66 11 13C11 14.66 9.66 16 8 16C6.34 16 5 14.66 5 13L3 6ZM13 26V20H19V26", color: Theme.firstRunInk })
            iconBackground: Theme.firstRunMist
            title: Loc.tr3("Restore main POS", "還原主機 POS", "还原主机 POS")
            subtitle: Loc.tr3("Use this only when replacing or reinstalling your main POS.", "僅在更換或重新安裝主機 POS 時使用。",
                              "仅在更换或重新安装主机 POS 时使用。")
            onTapped: step.restoreMainPos()
        }
        OnboardingChoiceCard {
            objectName: "signInOpenNewStore"
            width: parent.width
            icon: "add-business"
            title: Loc.tr3("Open a new store under my account", "在我的帳號下開一家新店", "在我的账号下开一家新店")
            subtitle: Loc.tr3("Add a location to an existing business, or start a completely separate one",
                              "幫現有事業加分店，或開一個全新獨立的事業", "帮现有事业加分店，或开一个全新独立的事业")
            onTapped: step.openNewStore()
        }
    }
}
