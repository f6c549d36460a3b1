pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// Every package session the customer has used: when, on what, on which order and with whom.
CustomerDialogShell {
    id: dialog
    required property PackageUsageDialogViewModel vm
    objectName: "packageUsageDialog"
    closeKey: "packageUsageClose"
    title: Loc.tr3("Package Usage", "套餐使用紀錄", "套餐使用纪录")
    cardWidth: Math.min(Ui.w(1008), parent ? parent.width - Ui.w(48) : Ui.w(1008))
    fixedHeight: Math.min(Ui.h(600), parent ? parent.height - Ui.h(48) : Ui.h(600))
    onCloseRequested: vm.close()
    Connections {
        target: dialog.vm
        function onClosed() { dialog.answer(undefined) }
    }
    // The four columns share the width 199 : 297 : 313 : 223 with equal gaps.
    readonly property real gap: Ui.w(16)
    function columnWidth(i, total) { return (total - 3 * gap) * [199, 297, 313, 223][i] / 1032 }

    Text { text: Loc.tr3("Package Usage", "套餐使用紀錄", "套餐使用纪录"); color: Theme.mutedText; font: Theme.font("captionStrong", Ui.sx) }
    Rectangle {
        id: table
        width: parent.width
        height: Math.max(Ui.h(120), dialog.fixedHeight - Ui.h(150))
        radius: Ui.r(Theme.radiusSm)
        color: Theme.clear
        border.width: 1
        border.color: Theme.divider
        clip: true
        readonly property real inner: width - Ui.w(24)
        Rectangle {
            id: usageHeader
            width: parent.width; height: Ui.h(40)
            color: Theme.raisedFill
            Row {
                x: Ui.w(12)
                height: parent.height
                spacing: dialog.gap
                Repeater {
                    model: [Loc.tr3("Date & Time", "日期與時間", "日期与时间"), Loc.tr3("Item/Service", "項目／服務", "项目／服务"),
                            Loc.tr3("Order/Reference", "訂單／單號", "订单／单号"), Loc.tr3("Staff", "技師", "技师")]
                    Text {
                        required property string modelData
                        required property int index
                        width: dialog.columnWidth(index, table.inner)
                        anchors.verticalCenter: parent.verticalCenter
                        elide: Text.ElideRight
                        text: modelData
                        color: Theme.mutedText
                        font: Theme.font("captionStrong", Ui.sx)
                    }
                }
            }
        }
        Item {
            objectName: dialog.vm.state === "loading" ? "packageUsageLoading" : dialog.vm.state === "error" ? "packageUsageError" : "packageUsageEmpty"
            visible: dialog.vm.state !== "rows"
            anchors { top: usageHeader.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
            BusyIndicator { anchors.centerIn: parent; visible: dialog.vm.state === "loading"; running: visible; palette.dark: Theme.accent }
            Text {
                anchors.centerIn: parent
                width: parent.width - Ui.w(48)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: dialog.vm.state !== "loading"
                text: dialog.vm.state === "error" ? Loc.tr3("We couldn't load the package usage. Check the connection and try again.", "無法載入套餐使用紀錄，請檢查連線後再試。", "无法载入套餐使用纪录，请检查连接后再试。")
                                                  : Loc.tr3("No package sessions have been used yet.", "還沒有使用過套餐。", "还没有使用过套餐。")
                color: Theme.mutedText
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
        ListView {
            id: usageList
            anchors { top: usageHeader.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
            clip: true
            visible: dialog.vm.state === "rows"
            model: dialog.vm.rows
            delegate: Item {
                id: usageRow
                required property var modelData
                required property int index
                objectName: "packageUsageRow-" + modelData.id
                width: ListView.view ? ListView.view.width : 0
                height: Ui.h(52)
                Row {
                    x: Ui.w(12)
                    height: parent.height
                    spacing: dialog.gap
                    Text { width: dialog.columnWidth(0, table.inner); anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight; text: usageRow.modelData.when; color: Theme.text; font: Theme.font("caption", Ui.sx) }
                    Column {
                        width: dialog.columnWidth(1, table.inner)
                        anchors.verticalCenter: parent.verticalCenter
                        Text { width: parent.width; elide: Text.ElideRight; maximumLineCount: 1; text: usageRow.modelData.service !== "" ? usageRow.modelData.service : usageRow.modelData.package; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("captionStrong", Ui.sx) }
                        Text { visible: usageRow.modelData.service !== ""; width: parent.width; elide: Text.ElideRight; maximumLineCount: 1; text: usageRow.modelData.package; textFormat: Text.PlainText; color: Theme.mutedText; font: Theme.font("chip", Ui.sx) }
                    }
                    Text { width: dialog.columnWidth(2, table.inner); anchors.verticalCenter: parent.verticalCenter; text: usageRow.modelData.order; color: Theme.text; font: Theme.font("caption", Ui.sx) }
                    Text { width: dialog.columnWidth(3, table.inner); anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight; maximumLineCount: 1; text: usageRow.modelData.staff; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("caption", Ui.sx) }
                }
                Rectangle { visible: usageRow.index < usageList.count - 1; anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
            }
        }
    }
}
