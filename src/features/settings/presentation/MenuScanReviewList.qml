pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The review of a scanned menu: each category's name, then one row per item with its tick box, its
// name (orange when the recogniser was unsure), its prices, and for an item without variants the
// edit button that opens "Edit item". Every change goes to the view-model, which redraws the list.
ColumnLayout {
    id: list
    required property MenuAiImportViewModel vm
    spacing: Ui.h(Theme.spaceSm)

    Repeater {
        model: list.vm.categories
        delegate: ColumnLayout {
            id: section
            required property var modelData
            required property int index
            Layout.fillWidth: true
            spacing: Ui.h(2)
            Text {
                objectName: "scanCategory_" + section.modelData.name
                Layout.fillWidth: true
                Layout.topMargin: Ui.h(Theme.spaceMd)
                text: section.modelData.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.text
                font: Theme.font("sectionHeading", Ui.sx)
            }
            Repeater {
                model: section.modelData.items
                delegate: Rectangle {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "scanItem_" + modelData.name
                    Layout.fillWidth: true
                    implicitHeight: Math.max(Ui.h(56), rowLayout.implicitHeight + Ui.h(12))
                    radius: Ui.r(10)
                    color: Theme.cardSurface
                    border.width: 1
                    border.color: Theme.cardOutline
                    RowLayout {
                        id: rowLayout
                        anchors.fill: parent
                        anchors.leftMargin: Ui.w(Theme.spaceMd)
                        anchors.rightMargin: Ui.w(Theme.spaceSm)
                        spacing: Ui.w(Theme.spaceMd)
                        Item {
                            objectName: "scanItemTick_" + row.modelData.name
                            Layout.preferredWidth: Ui.r(40)
                            Layout.preferredHeight: Ui.r(40)
                            Accessible.role: Accessible.CheckBox
                            Accessible.checked: row.modelData.selected
                            AppIcon {
                                anchors.centerIn: parent
                                name: row.modelData.selected ? "checkbox-on" : "checkbox-off"
                                size: Ui.r(24)
                                color: row.modelData.selected ? Theme.accent : Theme.mutedText
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: list.vm.setSelected(section.index, row.index, !row.modelData.selected)
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Text {
                                Layout.fillWidth: true
                                text: row.modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: row.modelData.lowConfidence ? Theme.warning : Theme.text
                                font: Theme.font(row.modelData.lowConfidence ? "labelStrong" : "bodyMedium", Ui.sx)
                            }
                            Text {
                                Layout.fillWidth: true
                                text: row.modelData.subtitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.mutedText
                                font: Theme.font("caption", Ui.sx)
                            }
                        }
                        MenuIconBtn {
                            objectName: "scanItemEdit_" + row.modelData.name
                            visible: row.modelData.editable
                            iconName: "edit"
                            tooltip: Loc.tr3("Edit item", "編輯項目", "编辑项目")
                            onTapped: {
                                editDialog.category = section.index
                                editDialog.item = row.index
                                nameField.text = row.modelData.name
                                priceField.text = row.modelData.priceText
                                editDialog.open()
                            }
                        }
                    }
                }
            }
        }
    }

    KitDialog {
        id: editDialog
        objectName: "scanItemDialog"
        property int category: -1
        property int item: -1
        title: Loc.tr3("Edit item", "編輯項目", "编辑项目")
        GlassTextField {
            id: nameField
            objectName: "scanItemDialogName"
            width: parent.width
        }
        GlassTextField {
            id: priceField
            objectName: "scanItemDialogPrice"
            width: parent.width
            inputMethodHints: Qt.ImhFormattedNumbersOnly
        }
        DialogActionsRow {
            width: parent.width
            secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
            primaryLabel: Loc.tr3("Save", "儲存", "保存")
            secondaryName: "scanItemDialogCancel"
            primaryName: "scanItemDialogSave"
            onSecondaryClicked: editDialog.answer(undefined)
            onPrimaryClicked: {
                list.vm.editItem(editDialog.category, editDialog.item, nameField.text, priceField.text)
                editDialog.answer(true)
            }
        }
    }
}
