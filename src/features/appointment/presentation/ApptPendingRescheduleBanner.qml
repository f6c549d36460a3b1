import QtQuick
import Glimmerpad

// The customer's online reschedule request inside the detail sheet: the booked and the asked-for
// windows, what stays locked until it is decided, and "View request". Nothing without the windows.
Rectangle {
    id: banner
    objectName: "pendingRescheduleBanner"
    // "" when there is no request with its times.
    property string current
    property string requested
    signal view()

    visible: current.length > 0 && requested.length > 0
    height: visible ? content.implicitHeight + 2 * Ui.h(Theme.spaceMd) : 0
    radius: Ui.r(Theme.radiusLg)
    color: Theme.noticeWarningFill
    border.width: 1
    border.color: Theme.warning

    Row {
        id: content
        anchors.fill: parent
        anchors.margins: Ui.h(Theme.spaceMd)
        spacing: Ui.w(Theme.spaceSm)
        AppIcon {
            name: "event-repeat"
            size: Ui.r(22)
            color: Theme.warning
        }
        Column {
            width: content.width - Ui.r(22) - viewButton.width - 2 * content.spacing
            spacing: Ui.h(Theme.space2xs)
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: Loc.tr3("Online reschedule request pending: %1 → %2", "線上改期申請待處理：%1 → %2", "线上改期申请待处理：%1 → %2")
                          .arg(banner.current).arg(banner.requested)
                textFormat: Text.PlainText
                color: Theme.noticeWarningText
                font: Theme.font("bodyBold", Ui.sx)
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: Loc.tr3("Until it is decided, the date and time, the service times and Add guest are locked.",
                              "處理此申請前，日期時間、服務時間與新增客人都無法修改。",
                              "处理此申请前，日期时间、服务时间与新增客人都无法修改。")
                textFormat: Text.PlainText
                color: Theme.noticeWarningText
                font: Theme.font("caption", Ui.sx)
            }
        }
        KitButton {
            id: viewButton
            objectName: "pendingRescheduleView"
            anchors.verticalCenter: parent.verticalCenter
            text: Loc.tr3("View request", "查看申請", "查看申请")
            onClicked: banner.view()
        }
    }
}
