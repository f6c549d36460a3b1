pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The staff hub: the team's figures over the tiles of the staff screens.
SettingsScaffold {
    id: screen
    objectName: "staffHubScreen"
    required property StaffHubScreenViewModel vm
    title: Loc.tr3("Staff & Team", "員工團隊", "员工团队")
    subtitle: Loc.tr3("Manage your whole team in one place", "集中管理你的整個團隊", "集中管理你的整个团队")
    backShown: true

    Connections {
        target: screen.vm
        function onOpenRequested(location) { if (screen.router) screen.router.push(location) }
    }

    SettingsCard {
        objectName: "staffHubSummary"
        Layout.fillWidth: true
        RowLayout {
            width: parent.width
            Repeater {
                model: [
                    { key: "staff", value: screen.vm.staffFigure, label: Loc.tr3("Staff", "員工", "员工") },
                    { key: "roles", value: screen.vm.rolesFigure, label: Loc.tr3("Roles", "角色", "角色") },
                    { key: "onShift", value: screen.vm.onShiftFigure, label: Loc.tr3("On shift", "在班", "在班") }
                ]
                delegate: RowLayout {
                    id: stat
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    Rectangle {
                        visible: stat.index > 0
                        Layout.preferredWidth: 1
                        Layout.preferredHeight: Ui.h(40)
                        color: Theme.withAlpha(Theme.text, 0.12)
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Ui.h(2)
                        Text {
                            objectName: "staffHubFigure_" + stat.modelData.key
                            Layout.alignment: Qt.AlignHCenter
                            text: stat.modelData.value
                            textFormat: Text.PlainText
                            color: Theme.text
                            font: Theme.font("figureBold", Ui.sx)
                        }
                        Text {
                            Layout.alignment: Qt.AlignHCenter
                            text: stat.modelData.label
                            textFormat: Text.PlainText
                            color: Theme.mutedText
                            font: Theme.font("labelMedium", Ui.sx)
                        }
                    }
                }
            }
        }
    }

    Repeater {
        model: [
            { section: Loc.tr3("Members & Access", "成員與權限", "成员与权限"), icon: "people", tiles: [
                { key: "staff", icon: "people", accent: Theme.accent, title: Loc.tr3("Staff", "員工管理", "员工管理"),
                  subtitle: Loc.tr3("Add staff · Roles · PIN", "新增員工 · 角色 · PIN 設定", "新增员工 · 角色 · PIN 设置"),
                  badge: screen.vm.staffBadge, location: "/settings/staff" },
                { key: "permissions", icon: "lock", accent: Theme.success, title: Loc.tr3("Role Permissions", "角色權限", "角色权限"),
                  subtitle: Loc.tr3("What each role can access", "設定各角色可存取的功能", "设置各角色可存取的功能"),
                  badge: "", location: "/settings/permissions" } ] },
            { section: Loc.tr3("Schedule & Time", "排班與時間", "排班与时间"), icon: "calendar", tiles: [
                { key: "schedule", icon: "calendar", accent: Theme.menuServiceAccent, title: Loc.tr3("Staff Schedule", "員工排班", "员工排班"),
                  subtitle: Loc.tr3("Weekly shifts · Time off", "週班 · 請假 · 加班", "周班 · 请假 · 加班"),
                  badge: "", location: "/settings/schedule" },
                { key: "timeOffTypes", icon: "tag", accent: Theme.warning, title: Loc.tr3("Time Off / OT Types", "請假/加班類型", "请假/加班类型"),
                  subtitle: Loc.tr3("Define custom leave or overtime categories", "自訂請假或加班類型", "自定义请假或加班类型"),
                  badge: "", location: "/settings/time-off-types" },
                { key: "attendance", icon: "login", accent: Theme.menuProductAccent, title: Loc.tr3("Attendance & Sign-in", "出勤與登入", "出勤与登录"),
                  subtitle: Loc.tr3("Shift mode · Idle timeout", "班次模式 · 閒置逾時", "班次模式 · 闲置逾时"),
                  badge: "", location: "/settings/attendance" },
                { key: "timeClock", icon: "clock", accent: Theme.error, title: Loc.tr3("Time Clock", "打卡管理", "打卡管理"),
                  subtitle: Loc.tr3("Edit & correct clock-in/out records", "編輯/修正上下班打卡紀錄", "编辑/修正上下班打卡纪录"),
                  badge: "", location: "" } ] }
        ]
        delegate: ColumnLayout {
            id: group
            required property var modelData
            Layout.fillWidth: true
            spacing: Ui.h(Theme.spaceSm)
            SettingsSectionHeader {
                Layout.fillWidth: true
                title: group.modelData.section
                iconName: group.modelData.icon
            }
            Repeater {
                model: group.modelData.tiles
                delegate: SettingsCard {
                    id: tile
                    required property var modelData
                    objectName: "staffHubTile_" + modelData.key
                    Layout.fillWidth: true
                    tappable: true
                    onTapped: {
                        if (modelData.location === "") screen.vm.openTimeClock()
                        else if (screen.router) screen.router.push(modelData.location)
                    }
                    RowLayout {
                        width: parent.width
                        spacing: Ui.w(Theme.spaceMd)
                        Rectangle {
                            Layout.preferredWidth: Ui.r(44)
                            Layout.preferredHeight: Ui.r(44)
                            radius: Ui.r(12)
                            color: Theme.withAlpha(tile.modelData.accent, 0.15)
                            AppIcon { anchors.centerIn: parent; name: tile.modelData.icon; size: Ui.r(22); color: tile.modelData.accent }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: Ui.h(2)
                            Text {
                                Layout.fillWidth: true
                                text: tile.modelData.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.text
                                font: Theme.font("titleMedium", Ui.sx)
                            }
                            Text {
                                Layout.fillWidth: true
                                text: tile.modelData.subtitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.mutedText
                                font: Theme.font("bodyMedium", Ui.sx)
                            }
                        }
                        Rectangle {
                            objectName: "staffHubBadge_" + tile.modelData.key
                            visible: tile.modelData.badge !== ""
                            Layout.preferredWidth: badgeText.implicitWidth + Ui.w(16)
                            Layout.preferredHeight: Ui.h(24)
                            radius: height / 2
                            color: Theme.withAlpha(Theme.accent, 0.15)
                            Text {
                                id: badgeText
                                anchors.centerIn: parent
                                text: tile.modelData.badge
                                textFormat: Text.PlainText
                                color: Theme.accent
                                font: Theme.font("labelMedium", Ui.sx)
                            }
                        }
                        AppIcon { name: "chevron-right"; size: Ui.r(20); color: Theme.mutedText }
                    }
                }
            }
        }
    }
}
