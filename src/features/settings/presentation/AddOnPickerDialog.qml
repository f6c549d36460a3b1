pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// Chooses a service's add-ons: the services that may be one, searched by name and narrowed by
// category, each row a check; Done answers the picked list, Cancel or a tap outside nothing.
KitDialog {
    id: dialog
    objectName: "addOnPickerDialog"
    required property AddOnPickerViewModel vm
    panelWidth: Math.min(Ui.w(520), 520 * Ui.sr)
    title: Loc.tr3("Choose add-ons", "選擇加購項目", "选择加购项目")

    GlassTextField {
        objectName: "addOnPickerSearch"
        width: parent.width
        hintText: Loc.tr3("Search items", "搜尋項目", "搜寻项目")
        onEdited: text => dialog.vm.query = text
    }
    Flickable {
        width: parent.width
        visible: dialog.vm.chipValues.length > 0
        height: Math.min(chipGroup.implicitHeight, Ui.h(96))
        contentHeight: chipGroup.implicitHeight
        clip: true
        SettingsChipGroup {
            id: chipGroup
            objectName: "addOnPickerChips"
            width: parent.width
            values: dialog.vm.chipValues
            selected: dialog.vm.categoryId
            labelOf: value => dialog.vm.chipLabel(value)
            onChosen: value => dialog.vm.categoryId = value
        }
    }
    Text {
        objectName: "addOnPickerState"
        width: parent.width
        visible: dialog.vm.listState !== "rows"
        text: dialog.vm.listState === "loading" ? "…"
              : dialog.vm.listState === "error" ? dialog.vm.errorText
              : Loc.tr3("No matching services", "沒有符合的服務", "没有符合的服务")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: dialog.vm.listState === "error" ? Theme.error : Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Flickable {
        width: parent.width
        visible: dialog.vm.listState === "rows"
        height: Math.min(list.implicitHeight, Ui.h(360))
        contentHeight: list.implicitHeight
        clip: true
        Column {
            id: list
            width: parent.width
            Repeater {
                model: dialog.vm.rows
                delegate: Rectangle {
                    id: pickerRow
                    required property var modelData
                    objectName: "addOnPickerRow_" + modelData.id
                    width: list.width
                    implicitHeight: Math.max(Ui.h(48), rowContent.implicitHeight + Ui.h(12))
                    radius: Ui.r(Theme.radiusMd)
                    color: tap.pressed ? Theme.pressedFill : Theme.clear
                    Accessible.role: Accessible.CheckBox
                    Accessible.checkable: true
                    Accessible.checked: modelData.picked
                    Accessible.name: modelData.name
                    RowLayout {
                        id: rowContent
                        anchors.fill: parent
                        anchors.leftMargin: Ui.w(Theme.spaceSm)
                        anchors.rightMargin: Ui.w(Theme.spaceSm)
                        spacing: Ui.w(Theme.spaceSm)
                        // Plain rectangles: the list's clip holds them in (the kit's shape icons it does not).
                        Rectangle {
                            objectName: "addOnPickerMark"
                            implicitWidth: Ui.r(20)
                            implicitHeight: Ui.r(20)
                            radius: width / 2
                            color: pickerRow.modelData.picked ? Theme.accent : Theme.clear
                            border.width: pickerRow.modelData.picked ? 0 : 2
                            border.color: Theme.withAlpha(Theme.text, 0.4)
                            Rectangle {
                                anchors.centerIn: parent
                                visible: pickerRow.modelData.picked
                                width: parent.width * 0.4
                                height: width
                                radius: width / 2
                                color: Theme.cardSurface
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            text: pickerRow.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.text
                            font: Theme.font(pickerRow.modelData.picked ? "labelStrong" : "bodyMedium", Ui.sx)
                        }
                        Text {
                            text: pickerRow.modelData.price
                            textFormat: Text.PlainText
                            color: Theme.mutedText
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                    }
                    TapHandler { id: tap; onTapped: dialog.vm.toggle(pickerRow.modelData.id) }
                }
            }
        }
    }
    Text {
        objectName: "addOnPickerLimit"
        width: parent.width
        visible: dialog.vm.limitShown
        text: Loc.tr3("You can add up to 10 add-ons.", "最多只能加入 10 個加購項目。", "最多只能加入 10 个加购项目。")
        textFormat: Text.PlainText
        color: Theme.error
        font: Theme.font("caption", Ui.sx)
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        Item { Layout.fillWidth: true }
        KitButton {
            objectName: "addOnPickerCancel"
            text: Loc.tr3("Cancel", "取消", "取消")
            onClicked: dialog.answer(undefined)
        }
        KitButton {
            objectName: "addOnPickerDone"
            filled: true
            text: Loc.tr3("Done", "完成", "完成")
            onClicked: dialog.answer(true)
        }
    }
}
