pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The roles on the left, the chosen role's name and permissions on the right.
SettingsScaffold {
    id: screen
    objectName: "permissionsScreen"
    required property PermissionsScreenViewModel vm
    title: Loc.tr3("Roles & Permissions", "角色與權限", "角色与权限")
    subtitle: screen.vm.listState === "ready" ? Loc.tr3("Configure what each role can do", "設定各角色可執行的操作", "设置各角色可执行的操作") : ""
    backShown: true
    trailing: SettingsSaveIconButton {
        objectName: "permissionsSave"
        visible: screen.vm.listState === "ready" && screen.vm.hasSelection && !screen.vm.ownerSelected
        tooltip: Loc.tr3("Save Settings", "儲存設定", "保存设置")
        saving: screen.vm.saving
        onActivated: screen.vm.save()
    }

    SettingsState {
        objectName: "permissionsState"
        Layout.fillWidth: true
        visible: screen.vm.listState !== "ready"
        loading: screen.vm.listState === "loading"
        error: screen.vm.listState === "error" ? screen.vm.errorText : undefined
    }

    RowLayout {
        objectName: "permissionsPanes"
        Layout.fillWidth: true
        visible: screen.vm.listState === "ready"
        spacing: Ui.w(Theme.spaceLg)

        ColumnLayout {
            id: left
            Layout.preferredWidth: Ui.w(240)
            Layout.maximumWidth: Ui.w(240)
            Layout.alignment: Qt.AlignTop
            spacing: Ui.h(Theme.spaceSm)
            Repeater {
                model: screen.vm.roles
                delegate: Rectangle {
                    id: tile
                    required property var modelData
                    objectName: "roleTile_" + modelData.id
                    Layout.fillWidth: true
                    Layout.preferredHeight: Ui.h(48)
                    radius: Ui.r(12)
                    color: modelData.selected ? Theme.withAlpha(Theme.accent, 0.12) : Theme.cardSurface
                    border.width: 1
                    border.color: modelData.selected ? Theme.withAlpha(Theme.accent, 0.5) : Theme.withAlpha(Theme.text, 0.08)
                    Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 140 } }
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: Ui.w(14)
                        anchors.right: lock.left
                        anchors.rightMargin: Ui.w(6)
                        anchors.verticalCenter: parent.verticalCenter
                        text: tile.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: tile.modelData.selected ? Theme.accent : Theme.text
                        font: Theme.font(tile.modelData.selected ? "bodyStrong" : "bodyMedium", Ui.sx)
                    }
                    AppIcon {
                        id: lock
                        objectName: "roleLock_" + tile.modelData.id
                        anchors.right: parent.right
                        anchors.rightMargin: Ui.w(14)
                        anchors.verticalCenter: parent.verticalCenter
                        visible: tile.modelData.locked
                        name: "lock"
                        size: Ui.r(14)
                        color: Theme.mutedText
                    }
                    TapHandler { onTapped: screen.vm.select(tile.modelData.id) }
                }
            }
            KitButton {
                objectName: "permissionsAddRole"
                Layout.fillWidth: true
                text: "+  " + Loc.tr3("Add role", "新增角色", "新增角色")
                onClicked: screen.vm.addRole()
            }
        }

        ColumnLayout {
            id: right
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: Ui.h(Theme.spaceMd)
            Text {
                visible: !screen.vm.hasSelection
                Layout.alignment: Qt.AlignHCenter
                text: Loc.tr3("New role", "新角色", "新角色")
                textFormat: Text.PlainText
                color: Theme.hintText
                font: Theme.font("titleMedium", Ui.sx)
            }
            FormFieldLabel {
                visible: screen.vm.hasSelection
                Layout.fillWidth: true
                label: Loc.tr3("Role name", "角色名稱", "角色名称")
                gap: 0
                GlassTextField {
                    objectName: "permissionsRoleName"
                    Layout.fillWidth: true
                    readOnly: screen.vm.ownerSelected
                    opacity: screen.vm.ownerSelected ? 0.6 : 1
                    text: screen.vm.name
                    onEdited: (value) => screen.vm.name = value
                }
            }
            Rectangle {
                objectName: "permissionsOwnerNotice"
                visible: screen.vm.ownerSelected
                Layout.fillWidth: true
                Layout.preferredHeight: ownerText.implicitHeight + Ui.h(24)
                radius: Ui.r(12)
                color: Theme.withAlpha(Theme.text, 0.04)
                border.width: 1
                border.color: Theme.withAlpha(Theme.text, 0.12)
                Text {
                    id: ownerText
                    anchors.centerIn: parent
                    text: "🔒  " + Loc.tr3("Owner has every permission", "Owner 擁有所有權限", "Owner 拥有所有权限")
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
            }
            Repeater {
                model: screen.vm.hasSelection && !screen.vm.ownerSelected ? screen.vm.groups : []
                delegate: ColumnLayout {
                    id: group
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: Ui.h(6)
                    SettingsSectionHeader {
                        Layout.fillWidth: true
                        title: group.modelData.title
                        iconName: group.modelData.icon
                        trailing: KitButton {
                            objectName: "permissionsGroup_" + group.modelData.key
                            border.width: 0
                            text: group.modelData.allOn ? Loc.tr3("Clear", "清除", "清除") : Loc.tr3("Select all", "全選", "全选")
                            onClicked: screen.vm.setGroup(group.modelData.key, !group.modelData.allOn)
                        }
                    }
                    Repeater {
                        model: group.modelData.members
                        delegate: SettingsCard {
                            id: perm
                            required property var modelData
                            objectName: "perm_" + modelData.key
                            Layout.fillWidth: true
                            tappable: true
                            padding: Ui.r(12)
                            onTapped: screen.vm.toggle(modelData.key, !modelData.on)
                            RowLayout {
                                width: parent.width
                                Text {
                                    Layout.fillWidth: true
                                    text: perm.modelData.label
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: Theme.text
                                    font: Theme.font("bodyMedium", Ui.sx)
                                }
                                KitSwitch {
                                    objectName: "permSwitch_" + perm.modelData.key
                                    checked: perm.modelData.on
                                    onToggled: (value) => screen.vm.toggle(perm.modelData.key, value)
                                }
                            }
                        }
                    }
                }
            }
            Text {
                objectName: "permissionsSystemNotice"
                visible: screen.vm.hasSelection && screen.vm.lockedSelected
                text: "🔒  " + Loc.tr3("System role — cannot be deleted", "系統角色 — 無法刪除", "系统角色 — 无法删除")
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("bodyMedium", Ui.sx)
            }
            KitButton {
                objectName: "permissionsDelete"
                visible: screen.vm.hasSelection && !screen.vm.lockedSelected
                enabled: !screen.vm.deleting
                danger: true
                text: Loc.tr3("Delete role", "刪除角色", "删除角色")
                onClicked: screen.vm.deleteRole()
            }
        }
    }
}
