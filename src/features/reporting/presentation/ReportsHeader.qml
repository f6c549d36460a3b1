pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The strip across the top of the reports screen: step the range, pick a custom one, go back to
// the current period, switch preset, refresh every figure, bring a section into view.
Rectangle {
    id: header
    required property ReportsScreenViewModel vm
    signal pickCustom()
    implicitHeight: Ui.h(64)
    color: Theme.reportBarFill
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.reportHairline }

    component NavArrow: Rectangle {
        id: arrow
        property string icon
        signal tapped()
        width: Ui.r(32)
        height: Ui.r(32)
        radius: Ui.r(8)
        color: arrowArea.containsMouse ? Theme.pressedFill : Theme.clear
        border.width: 1
        border.color: Theme.reportHairline
        AppIcon { anchors.centerIn: parent; name: arrow.icon; size: Ui.r(18); color: Theme.reportBody }
        MouseArea { id: arrowArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: arrow.tapped() }
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: Ui.w(24)
        anchors.verticalCenter: parent.verticalCenter
        spacing: Ui.w(10)
        NavArrow { objectName: "reportsPrev"; anchors.verticalCenter: parent.verticalCenter; icon: "chevron-left"; onTapped: header.vm.step(-1) }
        Item {
            objectName: "reportsRangeBlock"
            anchors.verticalCenter: parent.verticalCenter
            width: Ui.w(170)
            height: Ui.h(40)
            Column {
                anchors.centerIn: parent
                Text {
                    objectName: "reportsRangeLabel"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: header.vm.rangeLabel
                    textFormat: Text.PlainText
                    color: Theme.reportInk
                    font: Theme.font("listTitle", Ui.sx)
                }
                Text {
                    objectName: "reportsCompareLabel"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: text.length > 0
                    text: header.vm.compareLabel
                    textFormat: Text.PlainText
                    color: Theme.reportMuted
                    font: Theme.font("fineprint", Ui.sx)
                }
            }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: header.pickCustom() }
        }
        NavArrow { objectName: "reportsNext"; anchors.verticalCenter: parent.verticalCenter; icon: "chevron-right"; onTapped: header.vm.step(1) }
        Rectangle {
            objectName: "reportsTodayChip"
            visible: !header.vm.isCurrent
            anchors.verticalCenter: parent.verticalCenter
            height: Ui.h(32)
            width: todayText.implicitWidth + 2 * Ui.w(14)
            radius: height / 2
            color: Theme.withAlpha(Theme.accent, 0.10)
            border.width: 1
            border.color: Theme.withAlpha(Theme.accent, 0.35)
            Text {
                id: todayText
                anchors.centerIn: parent
                text: Loc.tr3("Today", "今日", "今日")
                color: Theme.accent
                font: Theme.font("labelStrong", Ui.sx)
            }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: header.vm.jumpToCurrent() }
        }
        SegmentedTabs {
            objectName: "reportsRangeToggle"
            anchors.verticalCenter: parent.verticalCenter
            selected: header.vm.preset
            segments: [
                { "value": "today", "label": Loc.tr3("Today", "今日", "今日") },
                { "value": "yesterday", "label": Loc.tr3("Yesterday", "昨日", "昨日") },
                { "value": "week", "label": Loc.tr3("Week", "本週", "本周") },
                { "value": "month", "label": Loc.tr3("Month", "本月", "本月") },
                { "value": "custom", "label": Loc.tr3("Custom", "自訂", "自定义") }
            ]
            onPicked: value => value === "custom" ? header.pickCustom() : header.vm.setPreset(value)
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: Ui.w(24)
        anchors.verticalCenter: parent.verticalCenter
        spacing: Ui.w(10)
        Rectangle {
            id: refreshButton
            objectName: "reportsRefresh"
            height: Ui.h(40)
            width: refreshRow.implicitWidth + 2 * Ui.w(14)
            radius: Ui.r(10)
            color: refreshArea.containsMouse ? Theme.pressedFill : Theme.clear
            border.width: 1
            border.color: Theme.reportHairline
            Row {
                id: refreshRow
                anchors.centerIn: parent
                spacing: Ui.w(6)
                AppIcon {
                    id: refreshIcon
                    anchors.verticalCenter: parent.verticalCenter
                    name: "refresh"
                    size: Ui.r(16)
                    color: Theme.reportBody
                    RotationAnimation on rotation { id: spin; running: false; from: 0; to: 360; duration: 700 }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: header.vm.updatedText
                    textFormat: Text.PlainText
                    color: Theme.reportBody
                    font: Theme.font("caption", Ui.sx)
                }
            }
            MouseArea {
                id: refreshArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                // One refresh per turn of the icon: a tap while it turns does nothing.
                onClicked: {
                    if (spin.running)
                        return
                    header.vm.refresh()
                    spin.start()
                }
            }
        }
        Rectangle {
            id: exportButton
            objectName: "reportsExportAll"
            height: Ui.h(40)
            width: exportRow.implicitWidth + 2 * Ui.w(14)
            radius: Ui.r(10)
            color: exportArea.containsMouse ? Theme.pressedFill : Theme.clear
            border.width: 1
            border.color: Theme.reportHairline
            Row {
                id: exportRow
                anchors.centerIn: parent
                spacing: Ui.w(6)
                AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "download"; size: Ui.r(16); color: Theme.reportBody }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Loc.tr3("Export All", "全部匯出", "全部导出")
                    color: Theme.reportBody
                    font: Theme.font("caption", Ui.sx)
                }
                AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "chevron-down"; size: Ui.r(14); color: Theme.reportBody }
            }
            MouseArea { id: exportArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: exportMenu.visible ? exportMenu.close() : exportMenu.open() }
            KitMenu {
                id: exportMenu
                objectName: "reportsExportMenu"
                opener: exportButton
                x: exportButton.width - width
                KitMenuRow {
                    enabled: false
                    text: Loc.tr3("All sections", "所有區塊", "所有区块")
                    ToolTip.visible: allHover.hovered
                    ToolTip.text: Loc.tr3("Bundled CSV export coming soon", "打包匯出即將推出", "打包导出即将推出")
                    HoverHandler { id: allHover }
                }
                Rectangle { width: parent ? parent.width : 0; height: 1; color: Theme.reportHairline }
                Repeater {
                    model: [
                        { "key": "revenue", "label": Loc.tr3("Revenue", "營收", "营收") },
                        { "key": "payments", "label": Loc.tr3("Payment Methods", "付款方式", "付款方式") },
                        { "key": "sales_detail", "label": Loc.tr3("Sales Detail", "銷售明細", "销售明细") },
                        { "key": "staff", "label": Loc.tr3("Staff Performance", "員工業績", "员工业绩") },
                        { "key": "appointment", "label": Loc.tr3("Appointments", "預約分析", "预约分析") },
                        { "key": "resource", "label": Loc.tr3("Resource Utilization", "資源使用率", "资源使用率") },
                        { "key": "voids", "label": Loc.tr3("Voided Tickets", "作廢工單", "作废工单") },
                        { "key": "customer", "label": Loc.tr3("Customers", "顧客分析", "顾客分析") },
                        { "key": "discount", "label": Loc.tr3("Discounts", "折扣", "折扣") },
                        { "key": "gift_card", "label": Loc.tr3("Gift Cards", "禮卡", "礼卡") },
                        { "key": "loyalty", "label": Loc.tr3("Loyalty Points", "點數", "点数") },
                        { "key": "package_liability", "label": Loc.tr3("Package Liability", "套餐負債", "套餐负债") }
                    ]
                    delegate: KitMenuRow {
                        required property var modelData
                        objectName: "reportsExport-" + modelData.key
                        text: modelData.label
                        onTriggered: header.vm.selectExport(modelData.key)
                    }
                }
            }
        }
    }
}
