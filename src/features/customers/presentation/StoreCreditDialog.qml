pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// Sets a customer's store credit to a new balance, with a memo, over the history of the balance.
// It answers true once a balance was saved.
CustomerDialogShell {
    id: dialog
    required property StoreCreditDialogViewModel vm
    objectName: "storeCreditDialog"
    title: Loc.tr3("Manage Store Credit & View Usage", "管理儲值金與查看使用紀錄", "管理储值金与查看使用纪录")
    cardWidth: Math.min(Ui.w(1008), parent ? parent.width - Ui.w(48) : Ui.w(1008))
    fixedHeight: Math.min(Ui.h(738), parent ? parent.height - Ui.h(48) : Ui.h(738))
    onCloseRequested: vm.close()
    Connections {
        target: dialog.vm
        function onClosed(saved) { dialog.answer(saved) }
    }
    // Column widths of the history: date and time, type, details, staff, amount, balance.
    readonly property var widths: [Ui.w(185), Ui.w(155), Ui.w(180), Ui.w(110), Ui.w(80), Ui.w(158)]
    readonly property real tableScale: Math.min(1, Math.max(0.5, (usageTable.width - Ui.w(24) - 5 * Ui.w(12)) / widths.reduce((a, b) => a + b, 0)))

    component FieldBox: Rectangle {
        default property alias content: boxInner.data
        width: parent ? parent.width : 0
        height: Ui.h(46)
        radius: Ui.r(Theme.radiusSm)
        color: Theme.inputFill
        border.width: 1
        border.color: Theme.controlOutline
        Item { id: boxInner; anchors { fill: parent; leftMargin: Ui.w(Theme.spaceLg); rightMargin: Ui.w(Theme.spaceLg) } }
    }
    component FieldLabel: Text { color: Theme.text; font: Theme.font("captionStrong", Ui.sx) }

    Row {
        width: parent.width
        spacing: Ui.w(Theme.space4xl)
        Column {
            width: parent.width * 0.55
            spacing: Ui.h(Theme.spaceXs)
            FieldLabel { text: Loc.tr3("Change Credit Amount to", "將儲值金額調整為", "将储值金额调整为") }
            FieldBox {
                Text { id: dollar; anchors.verticalCenter: parent.verticalCenter; text: "$"; color: Theme.mutedText; font: Theme.font("bodyStrong", Ui.sx) }
                TextInput {
                    id: amountInput
                    objectName: "creditAmount"
                    anchors { left: dollar.right; leftMargin: Ui.w(Theme.space2xs); right: parent.right; verticalCenter: parent.verticalCenter }
                    enabled: !dialog.vm.saving
                    text: dialog.vm.amountText
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    validator: RegularExpressionValidator { regularExpression: /^\d*\.?\d{0,2}$/ }
                    color: Theme.text
                    font: Theme.font("bodyStrong", Ui.sx)
                    onTextEdited: dialog.vm.setAmountText(text)
                    // Typing replaces the amount: once focused (after this frame), the whole text is selected.
                    onActiveFocusChanged: if (activeFocus) selectAllLater.restart()
                    Timer { id: selectAllLater; interval: 0; onTriggered: if (amountInput.visible && amountInput.activeFocus) amountInput.selectAll() }
                }
            }
            Item { width: 1; height: Ui.h(Theme.spaceSm) }
            FieldLabel { text: Loc.tr3("Memo (Optional)", "備註（選填）", "备注（选填）") }
            FieldBox {
                TextInput {
                    id: memoInput
                    objectName: "creditMemo"
                    anchors { left: parent.left; right: memoCounter.left; rightMargin: Ui.w(Theme.spaceSm); verticalCenter: parent.verticalCenter }
                    enabled: !dialog.vm.saving
                    clip: true
                    text: dialog.vm.memo
                    color: Theme.text
                    font: Theme.font("bodyCompact", Ui.sx)
                    onTextEdited: { dialog.vm.setMemo(text); if (text !== dialog.vm.memo) text = dialog.vm.memo }
                }
                Text { id: memoCounter; objectName: "creditMemoCounter"; anchors { right: parent.right; verticalCenter: parent.verticalCenter } text: dialog.vm.memoCounter; color: Theme.mutedText; font: Theme.font("chip", Ui.sx) }
            }
        }
        Column {
            width: parent.width * 0.45 - parent.spacing
            spacing: Ui.h(Theme.spaceLg)
            Item {
                width: parent.width
                height: flow.implicitHeight * flow.scale
                Row {
                    id: flow
                    transformOrigin: Item.TopLeft
                    scale: Math.min(1, parent.width / Math.max(1, implicitWidth))
                    spacing: Ui.w(Theme.spaceLg)
                    Column {
                        Text { text: Loc.tr3("Current Balance", "當前餘額", "当前余额"); color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                        Text { objectName: "creditCurrent"; text: dialog.vm.currentText; color: Theme.text; font: Theme.font("sheetTitle", Ui.sx) }
                    }
                    AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "chevron-right"; color: Theme.mutedText; size: Ui.r(18) }
                    Column {
                        Text { text: Loc.tr3("New Balance", "調整後餘額", "调整后余额"); color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                        Text { objectName: "creditNew"; text: dialog.vm.newText; color: Theme.accent; font: Theme.font("sheetTitle", Ui.sx) }
                    }
                }
            }
            KitButton {
                objectName: "creditSave"
                anchors.right: parent.right
                width: Ui.w(180)
                filled: true
                enabled: dialog.vm.canSave
                opacity: enabled ? 1 : 0.5
                text: Loc.tr3("Update Balance", "更新餘額", "更新余额")
                onClicked: dialog.vm.saveBalance()
            }
        }
    }
    Rectangle {
        width: parent.width
        height: infoRow.implicitHeight + Ui.h(20)
        radius: Ui.r(Theme.radiusSm)
        color: Theme.softAccentFill
        Row {
            id: infoRow
            anchors { left: parent.left; leftMargin: Ui.w(Theme.spaceLg); verticalCenter: parent.verticalCenter }
            spacing: Ui.w(Theme.spaceSm)
            AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "lock"; color: Theme.accent; size: Ui.r(16) }
            Text { anchors.verticalCenter: parent.verticalCenter; text: Loc.tr3("Store credit never expires and can be used for any service or product in the store.", "儲值金永不過期，可用於店內任何服務或商品。", "储值金永不过期，可用于店内任何服务或商品。"); color: Theme.text; font: Theme.font("caption", Ui.sx) }
        }
    }
    Item {
        width: parent.width
        height: Ui.h(48)
        z: 3
        Text { anchors.verticalCenter: parent.verticalCenter; text: Loc.tr3("Store Credit Usage", "儲值金使用紀錄", "储值金使用纪录"); color: Theme.text; font: Theme.font("bodyStrong", Ui.sx) }
        Row {
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            spacing: Ui.w(Theme.spaceSm)
            CustomersFilterMenu {
                triggerKey: "creditTypeFilter"
                label: dialog.vm.typeFilterText
                optionKeyPrefix: "creditType-"
                options: dialog.vm.typeOptions
                onSelected: (value) => dialog.vm.setTypeFilter(value)
            }
            CustomersFilterMenu {
                triggerKey: "creditRangeFilter"
                label: dialog.vm.rangeLabel
                optionKeyPrefix: "creditRange"
                options: [{ value: "All", label: Loc.tr3("All Time", "所有時間", "所有时间") }, { value: "Pick", label: Loc.tr3("Choose a date range", "選擇日期範圍", "选择日期范围") }]
                onSelected: (value) => value === "All" ? dialog.vm.clearRange() : picker.open()
            }
        }
    }
    Rectangle {
        id: usageTable
        objectName: "creditUsageTable"
        width: parent.width
        height: Math.max(Ui.h(120), dialog.fixedHeight - y - Ui.h(130))
        radius: Ui.r(Theme.radiusSm)
        color: Theme.clear
        border.width: 1
        border.color: Theme.divider
        clip: true
        Rectangle {
            id: usageHeader
            width: parent.width; height: Ui.h(40)
            color: Theme.raisedFill
            Row {
                x: Ui.w(12)
                height: parent.height
                spacing: Ui.w(12) * dialog.tableScale
                Repeater {
                    model: [Loc.tr3("Date & Time", "日期與時間", "日期与时间"), Loc.tr3("Type", "類型", "类型"), Loc.tr3("Details", "詳情", "详情"),
                            Loc.tr3("Staff", "技師", "技师"), Loc.tr3("Amount", "金額", "金额"), Loc.tr3("Balance", "餘額", "余额")]
                    Text {
                        required property string modelData
                        required property int index
                        width: dialog.widths[index] * dialog.tableScale
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: index >= 4 ? Text.AlignRight : Text.AlignLeft
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: modelData
                        color: Theme.mutedText
                        font: Theme.font("captionStrong", Ui.sx)
                    }
                }
            }
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: dialog.vm.historyState === "loading"
            running: visible
            palette.dark: Theme.accent
        }
        Text {
            objectName: "creditUsageEmpty"
            anchors.centerIn: parent
            visible: dialog.vm.historyState === "empty"
            text: Loc.tr3("No history yet", "暫無記錄", "暂无记录")
            color: Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        ListView {
            anchors { top: usageHeader.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
            clip: true
            visible: dialog.vm.historyState === "rows"
            model: dialog.vm.rows
            delegate: Item {
                id: usageRow
                required property var modelData
                objectName: "creditUsageRow-" + modelData.id
                width: ListView.view ? ListView.view.width : 0
                height: Ui.h(44)
                Row {
                    x: Ui.w(12)
                    height: parent.height
                    spacing: Ui.w(12) * dialog.tableScale
                    Repeater {
                        model: [usageRow.modelData.when, usageRow.modelData.type, usageRow.modelData.details, usageRow.modelData.staff,
                                usageRow.modelData.amount, usageRow.modelData.balance]
                        Text {
                            required property string modelData
                            required property int index
                            width: dialog.widths[index] * dialog.tableScale
                            anchors.verticalCenter: parent.verticalCenter
                            horizontalAlignment: index >= 4 ? Text.AlignRight : Text.AlignLeft
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            text: modelData
                            textFormat: Text.PlainText
                            color: index === 4 ? (usageRow.modelData.plus ? Theme.success : Theme.error) : Theme.text
                            font: Theme.font(index === 4 ? "captionStrong" : "caption", Ui.sx)
                        }
                    }
                }
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
            }
        }
    }
    DateRangePicker {
        id: picker
        title: Loc.tr3("Choose a date range", "選擇日期範圍", "选择日期范围")
        vm: dialog.vm.rangePicker
        onAboutToShow: dialog.vm.openRangePicker()
    }
}
