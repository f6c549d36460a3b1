pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// Shift mode and the idle sign-out: changed on screen, written by Save.
SettingsScaffold {
    id: screen
    objectName: "attendanceSigninScreen"
    required property AttendanceSigninScreenViewModel vm
    title: Loc.tr3("Attendance & Sign-in", "出勤與登入", "出勤与登录")
    subtitle: screen.vm.state === "ready" ? Loc.tr3("Shift tracking and sign-in behaviour", "班次追蹤與登入行為", "班次追踪与登录行为") : ""
    backShown: true
    trailing: SettingsSaveIconButton {
        objectName: "attendanceSave"
        visible: screen.vm.state === "ready"
        tooltip: Loc.tr3("Save Settings", "儲存設定", "保存设置")
        saving: screen.vm.saving
        onActivated: screen.vm.save()
    }

    SettingsState {
        objectName: "attendanceState"
        Layout.fillWidth: true
        visible: screen.vm.state !== "ready"
        loading: screen.vm.state === "loading"
        error: screen.vm.state === "error" ? screen.vm.errorText : undefined
    }
    KitButton {
        objectName: "attendanceRetry"
        visible: screen.vm.state === "error"
        Layout.alignment: Qt.AlignHCenter
        text: Loc.tr3("Retry", "重試", "重试")
        onClicked: screen.vm.reload()
    }
    ColumnLayout {
        visible: screen.vm.state === "ready"
        Layout.fillWidth: true
        spacing: Ui.h(Theme.spaceMd)
        SettingsSectionHeader {
            Layout.fillWidth: true
            title: Loc.tr3("Authentication", "驗證", "验证")
            iconName: "lock"
        }
        SettingsToggleTile {
            objectName: "attendanceShiftMode"
            Layout.fillWidth: true
            title: Loc.tr3("Shift Mode", "班次模式", "班次模式")
            description: Loc.tr3("When on, login = clock-in and logout = clock-out. AppBar shows elapsed shift time.",
                                 "啟用後，登入即上班、登出即下班，標題列會顯示工時。", "启用后，登录即上班、退出登录即下班，标题列会显示工时。")
            value: screen.vm.shiftMode
            onToggled: (value) => screen.vm.shiftMode = value
        }
        SettingsCard {
            Layout.fillWidth: true
            ColumnLayout {
                width: parent.width
                spacing: Ui.h(Theme.spaceSm)
                Text {
                    text: Loc.tr3("Idle Timeout", "閒置登出", "闲置退出登录")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("titleMedium", Ui.sx)
                }
                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: Loc.tr3("Auto sign-out after no input for this many minutes. 0 = never.", "無操作達設定分鐘自動登出，0 為永不。",
                                  "无操作达设置分钟自动退出登录，0 为永不。")
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: Ui.w(8)
                    Repeater {
                        model: screen.vm.idleChoices
                        delegate: SelectableChip {
                            required property var modelData
                            objectName: "attendanceIdle_" + modelData.value
                            label: modelData.label
                            selected: screen.vm.idleMinutes === modelData.value
                            onTapped: screen.vm.idleMinutes = modelData.value
                        }
                    }
                }
            }
        }
    }
}
