import QtQuick
import Glimmerpad

// The screen a secondary device without its primary's address is held on.
Rectangle {
    id: screen
    objectName: "brokenSecondaryScreen"
    required property AppRouter router

    color: Theme.pageBackground

    Column {
        anchors.centerIn: parent
        width: Math.min(480, parent.width - 48)
        spacing: 16
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "wifi-off"
            color: Theme.danger
            size: 56
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: Loc.tr3("Primary IP Not Set", "未設定主機 IP", "未设置主机 IP")
            color: Theme.text
            font: Theme.font("displayMedium", 1)
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: Loc.tr3("This device is configured as Secondary, but the Primary device IP address is missing. Go to Settings \u2192 Device Role to enter the Primary IP or switch this device to Primary.",
                          "此設備設定為從機，但主機的 IP 位址尚未填寫。請前往「設定 \u2192 設備角色」輸入主機 IP，或將此設備切換為主機。",
                          "此设备设置为从机，但主机的 IP 位址尚未填写。请前往「设置 \u2192 设备角色」输入主机 IP，或将此设备切换为主机。")
            color: Theme.mutedText
            font: Theme.font("bodyLarge", 1)
        }
        Rectangle {
            objectName: "goToDeviceRole"
            anchors.horizontalCenter: parent.horizontalCenter
            width: goRow.implicitWidth + 40
            height: 48
            radius: 12
            color: Theme.accent
            Row {
                id: goRow
                anchors.centerIn: parent
                spacing: 8
                AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "gear"; color: Theme.onPrimary; size: 20 }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: Loc.tr3("Go to Settings", "前往設定", "前往设置")
                    color: Theme.onPrimary
                    font: Theme.font("filledButton", 1)
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: screen.router.go("/settings/device-role")
            }
        }
    }
}
