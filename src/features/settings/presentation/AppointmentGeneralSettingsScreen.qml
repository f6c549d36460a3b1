pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The store-wide appointment and online booking settings with the deposit rule. Nothing is stored
// while editing: the save button writes the deposit rule (when it changed) and then the rest.
SettingsScaffold {
    id: screen
    objectName: "appointmentGeneralSettingsScreen"
    required property AppointmentGeneralSettingsViewModel vm
    required property var pageRouter
    readonly property DepositSettingsDraft draft: vm.deposit

    router: pageRouter
    backShown: true
    title: Loc.tr3("Appointment · General", "預約・一般", "预约・一般")
    subtitle: vm.loaded ? Loc.tr3("Default time-slot interval and time-display format", "預設時段間隔與時間顯示格式", "默认时段间隔与时间显示格式") : ""
    trailing: SettingsSaveIconButton {
        objectName: "apptGeneralSave"
        visible: screen.vm.loaded
        tooltip: Loc.tr3("Save Settings", "儲存設定", "保存设置")
        saving: screen.vm.saving
        onActivated: screen.vm.save()
    }
    Component.onCompleted: vm.load()

    SettingsState {
        objectName: "apptGeneralLoading"
        readonly property bool asSliver: true
        visible: !screen.vm.loaded
        Layout.fillWidth: true
        Layout.fillHeight: true
        loading: true
    }

    ColumnLayout {
        objectName: "apptGeneralBody"
        visible: screen.vm.loaded
        Layout.fillWidth: true
        spacing: Ui.h(Theme.spaceMd)

        // Where the last save stands on its way to the online booking page.
        CloudSyncWaitingLine { objectName: "apptCloudWaiting"; scope: "appointmentSettings" }
        CloudSyncRejectedNotice { objectName: "apptCloudRejected"; scope: "appointmentSettings" }

        SettingsToggleTile {
            objectName: "apptModuleSwitch"
            Layout.fillWidth: true
            title: Loc.tr3("Enable Appointment Module", "啟用預約模組", "启用预约模块")
            description: Loc.tr3("Master switch for Appointments — turns off the nav entry, the Dashboard's Appointments tab, and Online Booking when off.",
                                 "預約總開關：關閉後會隱藏導覽項目、儀表板的預約分頁，並停用線上預約。",
                                 "预约总开关：关闭后会隐藏导航项目、仪表板的预约分页，并停用在线预约。")
            value: screen.vm.moduleEnabled
            onToggled: value => screen.vm.toggleModule(value)
        }

        SettingsCard {
            objectName: "apptModuleOff"
            visible: !screen.vm.moduleEnabled
            Layout.fillWidth: true
            RowLayout {
                Layout.fillWidth: true
                spacing: Ui.w(Theme.spaceMd)
                AppIcon { name: "power"; size: Ui.r(24); color: Theme.mutedText; layer.enabled: true }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: Ui.h(2)
                    KitText { Layout.fillWidth: true; text: Loc.tr3("Appointment module is off", "預約模組已關閉", "预约模块已关闭"); textStyle: "titleMedium" }
                    KitText {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        color: Theme.mutedText
                        text: Loc.tr3("Turn on Appointments above to configure slot interval, time format, and online booking.",
                                      "請先在上方開啟預約，才能設定時段間隔、時間格式與線上預約。",
                                      "请先在上方开启预约，才能设置时段间隔、时间格式与在线预约。")
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "apptModuleOn"
            visible: screen.vm.moduleEnabled
            Layout.fillWidth: true
            spacing: Ui.h(Theme.spaceMd)

            SettingsBlock {
                Layout.fillWidth: true
                title: Loc.tr3("Slot interval", "時段間隔", "时段间隔")
                description: Loc.tr3("Minutes between time-picker steps and grid lines", "時間選擇與格線之間的分鐘數", "时间选择与网格线之间的分钟数")
                SettingsChipGroup {
                    objectName: "apptSlotChips"
                    Layout.fillWidth: true
                    values: [15, 30, 60]
                    selected: screen.vm.slotInterval
                    labelOf: v => Loc.tr3("%1 min", "%1 分鐘", "%1 分钟").arg(v)
                    onChosen: value => screen.vm.slotInterval = value
                }
            }
            SettingsBlock {
                Layout.fillWidth: true
                title: Loc.tr3("Time format", "時間格式", "时间格式")
                description: Loc.tr3("How times appear across the appointment screen", "預約畫面中時間的顯示方式", "预约画面中时间的显示方式")
                SettingsChipGroup {
                    objectName: "apptClockChips"
                    Layout.fillWidth: true
                    values: [false, true]
                    selected: screen.vm.timeFormat24h
                    labelOf: v => v ? Loc.tr3("24-hour (14:30)", "24 小時制（14:30）", "24 小时制（14:30）")
                                    : Loc.tr3("12-hour (2:30 PM)", "12 小時制（2:30 PM）", "12 小时制（2:30 PM）")
                    onChosen: value => screen.vm.timeFormat24h = value
                }
            }
            SettingsBlock {
                Layout.fillWidth: true
                title: Loc.tr3("Max bookable days ahead", "最多可提前預約天數", "最多可提前预约天数")
                description: Loc.tr3("How far ahead customers can book on your online booking page (1–365 days).",
                                     "顧客在線上預約頁面最多可提前多少天預約（1–365 天）。",
                                     "顾客在在线预约页面最多可提前多少天预约（1–365 天）。")
                SettingsField {
                    objectName: "apptDaysField"
                    Layout.fillWidth: false
                    Layout.preferredWidth: Ui.w(200)
                    keyboard: "number"
                    suffixText: Loc.tr3("days", "天", "天")
                    text: screen.vm.daysText
                    errorText: screen.vm.daysError
                    onEdited: text => screen.vm.daysText = text.replace(/[^0-9]/g, "")
                }
            }
            SettingsToggleTile {
                objectName: "apptOnlineSwitch"
                Layout.fillWidth: true
                title: Loc.tr3("Accept online bookings", "接受線上預約", "接受在线预约")
                description: Loc.tr3("Let customers book through your public online booking page.", "讓顧客透過公開的線上預約頁面預約。", "让顾客通过公开的在线预约页面预约。")
                value: screen.vm.onlineBooking
                onToggled: value => screen.vm.onlineBooking = value
            }
            SettingsToggleTile {
                objectName: "apptAutoConfirmSwitch"
                Layout.fillWidth: true
                title: Loc.tr3("Auto-confirm online bookings", "自動確認線上預約", "自动确认在线预约")
                description: Loc.tr3("When on, bookings with no conflict are confirmed automatically; otherwise they wait in Booking Requests.",
                                     "開啟後，沒有衝突的預約會自動確認；否則會在預約申請中等待處理。",
                                     "开启后，没有冲突的预约会自动确认；否则会在预约申请中等待处理。")
                value: screen.vm.autoConfirm
                onToggled: value => screen.vm.autoConfirm = value
            }
            SettingsToggleTile {
                objectName: "apptGroupSwitch"
                Layout.fillWidth: true
                title: Loc.tr3("Accept group bookings online", "接受線上團體預約", "接受在线团体预约")
                description: Loc.tr3("Let customers book several people at once on your booking page. A group arrives as one appointment with a guest list.",
                                     "讓顧客在預約頁面一次為多人預約。團體會以一筆附賓客名單的預約送達。",
                                     "让顾客在预约页面一次为多人预约。团体会以一笔附宾客名单的预约送达。")
                value: screen.vm.groupBooking
                onToggled: value => screen.vm.groupBooking = value
            }
            SettingsToggleTile {
                objectName: "apptHideStaffSwitch"
                Layout.fillWidth: true
                title: Loc.tr3("Hide staff selection", "隱藏員工選擇", "隐藏员工选择")
                description: Loc.tr3("When on, customers cannot choose a specific staff member when booking online. The system will assign staff automatically.",
                                     "開啟後，顧客線上預約時無法指定員工，系統會自動分派。",
                                     "开启后，顾客在线预约时无法指定员工，系统会自动分派。")
                value: screen.vm.hideStaff
                onToggled: value => screen.vm.hideStaff = value
            }

            SettingsCard {
                objectName: "bookingLinkCard"
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: Ui.h(Theme.spaceSm)
                    KitText { text: Loc.tr3("Booking link", "預約連結", "预约链接"); textStyle: "titleMedium" }
                    SettingsState {
                        Layout.fillWidth: true
                        visible: screen.vm.linkState === "loading"
                        loading: true
                    }
                    KitText {
                        objectName: "bookingLinkHint"
                        Layout.fillWidth: true
                        visible: screen.vm.linkState === "none"
                        wrapMode: Text.Wrap
                        color: Theme.mutedText
                        text: Loc.tr3("Your booking page isn't ready yet — the link appears here once your store is active for online booking.",
                                      "您的預約頁面尚未就緒，店家啟用線上預約後，連結會顯示在這裡。",
                                      "您的预约页面尚未就绪，店家启用在线预约后，链接会显示在这里。")
                    }
                    RowLayout {
                        objectName: "bookingLinkBody"
                        visible: screen.vm.linkState === "ready"
                        Layout.fillWidth: true
                        spacing: Ui.w(Theme.spaceSm)
                        TextEdit {
                            objectName: "bookingLinkUrl"
                            Layout.fillWidth: true
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.WrapAnywhere
                            textFormat: TextEdit.PlainText
                            text: screen.vm.bookingUrl
                            color: Theme.text
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                        KitButton { objectName: "bookingLinkCopy"; text: Loc.tr3("Copy link", "複製連結", "复制链接"); onClicked: screen.vm.copyLink() }
                        KitButton { objectName: "bookingLinkShare"; text: Loc.tr3("Share", "分享", "分享"); onClicked: screen.vm.shareLink() }
                        KitButton { objectName: "bookingLinkQr"; text: Loc.tr3("Show QR code", "顯示 QR 碼", "显示二维码"); onClicked: qrDialog.open() }
                    }
                }
            }
            BookingQrDialog {
                id: qrDialog
                vm: screen.vm
            }

            DepositSettingsSection {
                Layout.fillWidth: true
                vm: screen.vm
            }
        }
    }
}
