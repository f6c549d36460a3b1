import QtQuick
import QtQuick.Layouts
import Glimmerpad

// Device Role: the role this device plays, whether it reaches the store's API, the address the
// other devices enter, what only this device still holds, and the switch between the roles.
SettingsScaffold {
    id: screen
    objectName: "deviceRoleScreen"
    required property DeviceRoleViewModel vm
    required property var pageRouter
    router: pageRouter

    title: Loc.tr3("Device Role", "設備角色", "设备角色")
    subtitle: Loc.tr3("Primary / Secondary configuration", "主機 / 分機設定", "主机 / 分机设置")

    // Back from a page laid over this one (the held writes): what it shows is read again.
    onVisibleChanged: if (visible) vm.reload()

    SettingsCard {
        objectName: "deviceRoleStatusCard"
        RowLayout {
            Layout.fillWidth: true
            spacing: Ui.w(Theme.spaceSm)
            KitText {
                Layout.fillWidth: true
                text: Loc.tr3("Current Role", "目前角色", "目前角色")
                textStyle: "bodyMedium"
                color: Theme.mutedText
            }
            Rectangle {
                objectName: "deviceRoleOnlineDot"
                implicitWidth: Ui.r(10)
                implicitHeight: Ui.r(10)
                radius: width / 2
                color: screen.vm.online ? Theme.success : Theme.error
            }
            KitText {
                objectName: "deviceRoleOnline"
                text: screen.vm.online ? Loc.tr3("Online", "已連線", "已连接") : Loc.tr3("Offline", "未連線", "未连接")
                textStyle: "bodyMedium"
                color: screen.vm.online ? Theme.success : Theme.error
            }
        }
        KitText {
            objectName: "deviceRoleName"
            Layout.fillWidth: true
            text: screen.vm.roleText
            textStyle: "sheetTitle"
            color: Theme.text
        }
        KitText {
            objectName: "deviceRoleIpLine"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: screen.vm.ipLine
            textStyle: "bodyMedium"
            color: Theme.mutedText
        }
    }

    KitText {
        objectName: "deviceRoleUnsent"
        Layout.fillWidth: true
        visible: text.length > 0
        wrapMode: Text.WordWrap
        text: screen.vm.unsentText
        textStyle: "bodyMedium"
        color: Theme.error
    }

    Rectangle {
        objectName: "deviceRoleHeldWrites"
        Layout.fillWidth: true
        visible: screen.vm.heldLabel.length > 0
        implicitHeight: Ui.h(52)
        radius: Ui.r(Theme.radiusLg)
        color: Theme.withAlpha(Theme.cardSurface, 0)
        border.width: 1
        border.color: Theme.controlOutline
        Row {
            anchors.centerIn: parent
            spacing: Ui.w(Theme.spaceSm)
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "receipt"
                size: Ui.r(18)
                color: Theme.accent
            }
            KitText {
                anchors.verticalCenter: parent.verticalCenter
                text: screen.vm.heldLabel
                textStyle: "textButton"
                color: Theme.accent
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: screen.vm.openHeldWrites()
        }
    }

    Rectangle {
        objectName: "deviceRoleSwitchButton"
        Layout.fillWidth: true
        implicitHeight: Ui.h(52)
        radius: Ui.r(Theme.radiusLg)
        color: Theme.accent
        enabled: !screen.vm.busy
        opacity: enabled ? 1 : 0.45
        Row {
            anchors.centerIn: parent
            spacing: Ui.w(Theme.spaceSm)
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: screen.vm.offersPrimary ? "point-of-sale" : "devices"
                size: Ui.r(18)
                color: Theme.onPrimary
            }
            KitText {
                objectName: "deviceRoleSwitchLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: screen.vm.offersPrimary ? Loc.tr3("Become Primary", "切換為主機", "切换为主机")
                                              : Loc.tr3("Become Secondary", "切換為分機", "切换为分机")
                textStyle: "filledButton"
                color: Theme.onPrimary
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: parent.enabled
            onClicked: screen.vm.switchRole()
        }
    }

    KitText {
        objectName: "deviceRoleBusyLine"
        Layout.fillWidth: true
        visible: screen.vm.busy
        horizontalAlignment: Text.AlignHCenter
        text: Loc.tr3("Switching…", "切換中…", "切换中…")
        textStyle: "bodyMedium"
        color: Theme.mutedText
    }
}
