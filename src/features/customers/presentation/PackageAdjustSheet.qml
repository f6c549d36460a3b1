pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// A package's balance corrected by hand: add or deduct, sessions or money, and the reason. It
// answers true once OK was pressed; its view-model holds the correction.
Item {
    id: sheet
    required property PackageAdjustSheetViewModel vm
    objectName: "packageAdjustSheet"
    anchors.fill: parent
    z: 60
    signal result(var value)
    property bool answered: false
    function open() {}
    function close() { vm.cancel() }
    Connections {
        target: sheet.vm
        function onClosed(confirmed) {
            if (sheet.answered)
                return
            sheet.answered = true
            sheet.result(confirmed)
        }
    }
    readonly property color addInk: Theme.success
    readonly property color deductInk: Theme.error
    readonly property color signInk: vm.adding ? addInk : deductInk

    component SignChip: Rectangle {
        id: chip
        property string label
        property bool selected
        property color ink
        signal tapped()
        height: Ui.h(44)
        radius: Ui.r(Theme.radiusMd)
        color: selected ? Theme.withAlpha(ink, 0.14) : Theme.cardSurface
        border.width: selected ? 2 : 1
        border.color: selected ? ink : Theme.controlOutline
        Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
        Text { anchors.centerIn: parent; text: chip.label; color: chip.selected ? chip.ink : Theme.text; font: Theme.font("bodyStrong", Ui.sx) }
        MouseArea { anchors.fill: parent; onClicked: chip.tapped() }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.scrim
        MouseArea { anchors.fill: parent; onClicked: sheet.vm.cancel() }
    }
    Rectangle {
        id: panel
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: Math.max(0, (parent.width - Ui.w(560)) / 2); rightMargin: anchors.leftMargin }
        height: content.implicitHeight + Ui.h(48)
        radius: Ui.r(Theme.radius2xl)
        color: Theme.cardSurface
        MouseArea { anchors.fill: parent }
        Column {
            id: content
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(24) }
            spacing: Ui.h(Theme.spaceLg)
            Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: Ui.w(40); height: Ui.h(4); radius: height / 2; color: Theme.divider }
            Text { text: Loc.tr3("Adjust Balance", "調整餘額", "调整余额"); color: Theme.text; font: Theme.font("sheetTitle", Ui.sx) }
            Row {
                width: parent.width
                spacing: Ui.w(Theme.spaceMd)
                SignChip {
                    objectName: "packageAdjustAdd"
                    width: (parent.width - parent.spacing) / 2
                    label: Loc.tr3("+ Add", "+ 增加", "+ 增加")
                    selected: sheet.vm.adding
                    ink: sheet.addInk
                    onTapped: sheet.vm.setAdding(true)
                }
                SignChip {
                    objectName: "packageAdjustDeduct"
                    width: (parent.width - parent.spacing) / 2
                    label: Loc.tr3("− Deduct", "− 扣除", "− 扣除")
                    selected: !sheet.vm.adding
                    ink: sheet.deductInk
                    onTapped: sheet.vm.setAdding(false)
                }
            }
            Rectangle {
                objectName: "packageAdjustAmount"
                visible: sheet.vm.isValue
                width: parent.width; height: Ui.h(48)
                radius: Ui.r(Theme.radiusSm)
                color: Theme.inputFill
                border.width: 1; border.color: Theme.controlOutline
                Text { anchors { left: parent.left; leftMargin: Ui.w(Theme.spaceLg); verticalCenter: parent.verticalCenter } text: sheet.vm.amountText; color: sheet.vm.hasAmount ? sheet.signInk : Theme.hintText; font: Theme.font("bodyStrong", Ui.sx) }
                AppIcon { anchors { right: parent.right; rightMargin: Ui.w(Theme.spaceLg); verticalCenter: parent.verticalCenter } name: "edit"; color: Theme.mutedText; size: Ui.r(16) }
                MouseArea {
                    anchors.fill: parent
                    onClicked: numpad.open(Loc.tr3("Adjust Balance", "調整餘額", "调整余额"), sheet.vm.hasAmount ? { prefix: "$", allowDecimal: true, initial: sheet.vm.amountDollars } : { prefix: "$", allowDecimal: true })
                }
            }
            Column {
                visible: !sheet.vm.isValue
                width: parent.width
                spacing: Ui.h(Theme.spaceXs)
                Text { text: Loc.tr3("Sessions", "堂數", "堂数"); color: Theme.text; font: Theme.font("captionStrong", Ui.sx) }
                Rectangle {
                    width: parent.width; height: Ui.h(46)
                    radius: Ui.r(Theme.radiusSm)
                    color: Theme.inputFill
                    border.width: 1; border.color: Theme.controlOutline
                    TextInput {
                        id: sessionsInput
                        objectName: "packageAdjustSessions"
                        anchors { fill: parent; leftMargin: Ui.w(Theme.spaceLg); rightMargin: Ui.w(Theme.spaceLg) }
                        verticalAlignment: TextInput.AlignVCenter
                        inputMethodHints: Qt.ImhDigitsOnly
                        validator: RegularExpressionValidator { regularExpression: /^\d*$/ }
                        text: sheet.vm.sessionsText
                        color: sheet.vm.hasAmount ? sheet.signInk : Theme.text
                        font: Theme.font("bodyStrong", Ui.sx)
                        onTextEdited: sheet.vm.setSessionsText(text)
                        Text { anchors.fill: parent; verticalAlignment: Text.AlignVCenter; visible: sessionsInput.text.length === 0; text: "0"; color: Theme.hintText; font: sessionsInput.font }
                    }
                }
            }
            Column {
                width: parent.width
                spacing: Ui.h(Theme.spaceXs)
                Row {
                    Text { text: Loc.tr3("Reason", "原因", "原因"); color: Theme.text; font: Theme.font("captionStrong", Ui.sx) }
                    Text { text: " *"; color: Theme.error; font: Theme.font("captionStrong", Ui.sx) }
                }
                Rectangle {
                    width: parent.width; height: Ui.h(64)
                    radius: Ui.r(Theme.radiusSm)
                    color: Theme.inputFill
                    border.width: 1; border.color: Theme.controlOutline
                    TextEdit {
                        id: reasonInput
                        objectName: "packageAdjustReason"
                        anchors { fill: parent; margins: Ui.w(Theme.spaceMd) }
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        text: sheet.vm.reason
                        color: Theme.text
                        font: Theme.font("bodyCompact", Ui.sx)
                        onTextChanged: if (text !== sheet.vm.reason) sheet.vm.setReason(text)
                        Text { anchors.fill: parent; visible: reasonInput.text.length === 0; text: Loc.tr3("Reason", "原因", "原因"); color: Theme.hintText; font: reasonInput.font }
                    }
                }
                Text {
                    objectName: "packageAdjustReasonMissing"
                    visible: sheet.vm.reasonMissing
                    text: Loc.tr3("A reason is required.", "請填寫原因。", "请填写原因。")
                    color: Theme.error
                    font: Theme.font("caption", Ui.sx)
                }
            }
            Row {
                width: parent.width
                spacing: Ui.w(Theme.spaceMd)
                KitButton { objectName: "packageAdjustCancel"; width: (parent.width - parent.spacing) / 2; text: Loc.tr3("Cancel", "取消", "取消"); onClicked: sheet.vm.cancel() }
                KitButton { objectName: "packageAdjustConfirm"; width: (parent.width - parent.spacing) / 2; filled: true; enabled: sheet.vm.canConfirm; opacity: enabled ? 1 : 0.5; text: Loc.tr3("OK", "確認", "确认"); onClicked: sheet.vm.confirm() }
            }
        }
    }
    AmountNumpadDialog {
        id: numpad
        onFinished: (cents) => sheet.vm.setAmountCents(cents)
    }
}
