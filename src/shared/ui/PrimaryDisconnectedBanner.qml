import QtQuick
import Glimmerpad

// While the link to the main device is down: a full-width banner that sales and payments are
// paused. It takes no space while connected and reacts to no touch.
Rectangle {
    id: banner
    objectName: "primaryDisconnectedBanner"
    property bool connected: true

    visible: !connected
    implicitHeight: connected ? 0 : content.implicitHeight + Ui.h(10) * 2
    height: implicitHeight
    radius: Ui.r(Theme.radiusLg)
    color: Theme.noticeErrorFill
    Row {
        id: content
        anchors.verticalCenter: parent.verticalCenter
        x: Ui.w(14)
        spacing: Ui.w(Theme.spaceMd)
        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "wifi-off"; color: Theme.noticeErrorText; size: Ui.r(20) }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: banner.width - Ui.w(14) * 2 - Ui.r(20) - Ui.w(10)
            wrapMode: Text.Wrap
            text: Loc.tr3("Not connected to the main device. Sales and payments are paused until it reconnects.",
                          "未連上主機。重新連線前無法開單或收款。", "未连上主机。重新连接前无法开单或收款。")
            textFormat: Text.PlainText
            color: Theme.noticeErrorText
            font: Theme.font("rowAction", Ui.sx)
        }
    }
}
