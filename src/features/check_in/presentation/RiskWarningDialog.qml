import QtQuick
import Glimmerpad

// A customer with many recent no-shows or late cancellations: the desk acknowledges before going on.
KitDialog {
    id: dialog
    objectName: "riskWarningDialog"
    property int noShows: 0
    property int lateCancels: 0
    title: Loc.tr3("High-Risk Customer", "高風險客人", "高风险客人")
    panelWidth: Ui.w(440)
    Text {
        width: parent.width
        wrapMode: Text.Wrap
        text: Loc.tr3("This customer has " + dialog.noShows + " no-shows and " + dialog.lateCancels
                      + " late cancellations in the past 30 days.",
                      "此客人過去 30 天內有 " + dialog.noShows + " 次未到、" + dialog.lateCancels + " 次臨時取消。",
                      "此客人过去 30 天内有 " + dialog.noShows + " 次未到、" + dialog.lateCancels + " 次临时取消。")
        color: Theme.primaryText; font: Theme.font("bodyCompact", Ui.sx)
    }
    Item {
        width: parent.width; height: button.height
        KitButton {
            id: button
            objectName: "riskAcknowledge"
            anchors.right: parent.right
            filled: true
            text: Loc.tr3("Acknowledge & Continue", "確認並繼續", "确认并继续")
            onClicked: dialog.answer(true)
        }
    }
}
