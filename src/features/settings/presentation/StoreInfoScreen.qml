pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The store profile: contact data, time zone, weekly hours, holidays and the branding images.
// Everything but the images waits for the save button; the images are uploaded or removed at once.
SettingsScaffold {
    id: screen
    objectName: "storeInfoScreen"
    required property StoreInfoViewModel vm
    required property var pageRouter
    readonly property var f: vm.fields
    readonly property var openList: vm.openDays
    readonly property var media: vm.media

    router: pageRouter
    title: Loc.tr3("Store Information", "店家資訊", "店家信息")
    subtitle: vm.loaded ? Loc.tr3("Receipt header, appointment time slots", "收據抬頭、預約可選時段", "收据抬头、预约可选时段") : ""
    trailing: SettingsSaveIconButton {
        objectName: "store-info-save"
        visible: screen.vm.loaded
        tooltip: Loc.tr3("Save Settings", "儲存設定", "保存设置")
        saving: screen.vm.saving
        enabled: !screen.vm.saving
        onActivated: screen.vm.save()
    }
    Component.onCompleted: vm.load()

    SettingsState {
        objectName: "storeInfoState"
        visible: !screen.vm.loaded
        asSliver: true
        loading: screen.vm.loadError.length === 0
        error: screen.vm.loadError.length > 0 ? screen.vm.loadError : undefined
    }
    SettingsSecondaryButton {
        objectName: "storeInfoRetry"
        Layout.alignment: Qt.AlignHCenter
        visible: !screen.vm.loaded && screen.vm.loadError.length > 0
        text: Loc.tr3("Retry", "重試", "重试")
        onClicked: screen.vm.load()
    }

    ColumnLayout {
        objectName: "storeInfoBody"
        visible: screen.vm.loaded
        Layout.fillWidth: true
        spacing: Ui.h(Theme.spaceMd)

        SettingsSectionHeader { title: Loc.tr3("Contact", "聯絡資訊", "联系信息") }
        SettingsCard {
            SettingsField {
                objectName: "storeNameField"
                label: Loc.tr3("Store name", "店名", "店名")
                text: screen.f.name
                onEdited: t => screen.vm.setField("name", t)
            }
            SettingsField {
                objectName: "storeAddressField"
                label: Loc.tr3("Address", "地址", "地址")
                text: screen.f.address
                onEdited: t => screen.vm.setField("address", t)
            }
            SettingsField {
                objectName: "storePhoneField"
                label: Loc.tr3("Phone", "電話", "电话")
                text: screen.f.phone
                onEdited: t => screen.vm.setField("phone", t)
            }
            SettingsField {
                objectName: "storeEmailField"
                label: "Email"
                text: screen.f.email
                onEdited: t => screen.vm.setField("email", t)
            }
        }

        SettingsSectionHeader { title: Loc.tr3("Regional", "地區設定", "地区设置") }
        SettingsCard {
            SettingsField {
                objectName: "timezoneField"
                label: Loc.tr3("Timezone", "時區", "时区")
                placeholder: Loc.tr3("e.g. America/New_York", "例如 America/New_York", "例如 America/New_York")
                helpText: Loc.tr3("Used to schedule online bookings correctly. Must be an IANA timezone (e.g. Asia/Hong_Kong), not an abbreviation.",
                                  "用於雲端正確排定線上預約時間，須為 IANA 時區格式（例如 Asia/Hong_Kong），不可用縮寫。",
                                  "用于云端正确排定线上预约时间，须为 IANA 时区格式（例如 Asia/Hong_Kong），不可用缩写。")
                text: screen.f.timezone
                onEdited: t => screen.vm.setField("timezone", t)
                suffixItem: IconActionButton {
                    objectName: "timezoneDetect"
                    iconName: "my-location"
                    enabled: !screen.vm.detecting
                    onTapped: screen.vm.autoDetectTimezone()
                }
            }
        }

        SettingsSectionHeader { title: Loc.tr3("Business Hours", "營業時間", "营业时间") }
        SettingsCard {
            objectName: "hoursEditor"
            Text {
                objectName: "hoursUnreadableNote"
                visible: screen.vm.hoursUnreadable
                Layout.fillWidth: true
                text: Loc.tr3("The saved weekly hours could not be read. Set them again and save.",
                              "無法讀取已儲存的每週營業時間，請重新設定後儲存。",
                              "无法读取已保存的每周营业时间，请重新设置后保存。")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.error
                font: Theme.font("bodyCompact", Ui.sx)
            }
            Flow {
                Layout.fillWidth: true
                spacing: Ui.w(Theme.spaceSm)
                Repeater {
                    model: [Loc.tr3("Every day", "每天", "每天"), Loc.tr3("Mon–Sat", "週一～六", "周一～六"), Loc.tr3("Weekdays", "只平日", "只平日")]
                    delegate: FormPresetChip {
                        required property string modelData
                        required property int index
                        objectName: "hoursPreset" + index
                        label: modelData
                        iconName: "calendar"
                        active: screen.vm.presetIndex === index
                        onTapped: screen.vm.applyPreset(index)
                    }
                }
            }
            Text {
                text: Loc.tr3("Open days", "營業日", "营业日")
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("labelStrong", Ui.sx)
            }
            Flow {
                Layout.fillWidth: true
                spacing: Ui.w(Theme.spaceXs)
                Repeater {
                    model: 7
                    delegate: Rectangle {
                        id: dayChip
                        required property int index
                        readonly property int weekday: index + 1
                        readonly property bool open: screen.openList.indexOf(weekday) >= 0
                        objectName: "hoursDay" + weekday
                        width: Math.max(48, Ui.w(56))
                        height: 48
                        radius: height / 2
                        color: open ? Theme.accent : Theme.withAlpha(Theme.text, 0.04)
                        border.width: 1
                        border.color: open ? Theme.accent : Theme.withAlpha(Theme.text, 0.18)
                        Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 180 } }
                        Text {
                            anchors.centerIn: parent
                            text: [Loc.tr3("Mon", "週一", "周一"), Loc.tr3("Tue", "週二", "周二"), Loc.tr3("Wed", "週三", "周三"),
                                   Loc.tr3("Thu", "週四", "周四"), Loc.tr3("Fri", "週五", "周五"), Loc.tr3("Sat", "週六", "周六"),
                                   Loc.tr3("Sun", "週日", "周日")][dayChip.index]
                            textFormat: Text.PlainText
                            color: dayChip.open ? Theme.onPrimary : Theme.text
                            font: Theme.font("labelStrong", Ui.sx)
                        }
                        MouseArea { anchors.fill: parent; onClicked: screen.vm.toggleDay(dayChip.weekday) }
                    }
                }
            }
            RowLayout {
                objectName: "sharedHoursRow"
                visible: screen.vm.openDays.length > 0 && !screen.vm.perDay
                Layout.fillWidth: true
                spacing: Ui.w(Theme.spaceSm)
                GlassDropdownMenu {
                    objectName: "shared-open-" + screen.vm.sharedOpen
                    Layout.fillWidth: true
                    compact: true
                    initialValue: screen.vm.sharedOpen
                    entries: screen.vm.timeEntries(screen.vm.sharedOpen)
                    onChosen: value => screen.vm.setShared(value, screen.vm.sharedClose)
                }
                Text { text: "–"; color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx) }
                GlassDropdownMenu {
                    objectName: "shared-close-" + screen.vm.sharedClose
                    Layout.fillWidth: true
                    compact: true
                    initialValue: screen.vm.sharedClose
                    entries: screen.vm.timeEntries(screen.vm.sharedClose)
                    onChosen: value => screen.vm.setShared(screen.vm.sharedOpen, value)
                }
            }
            Repeater {
                model: screen.vm.openDays.length > 0 && screen.vm.perDay ? screen.vm.dayRows : []
                delegate: RowLayout {
                    id: dayRow
                    required property var modelData
                    objectName: "dayHoursRow" + modelData.weekday
                    Layout.fillWidth: true
                    spacing: Ui.w(Theme.spaceSm)
                    Text {
                        Layout.preferredWidth: Ui.w(56)
                        text: dayRow.modelData.label
                        textFormat: Text.PlainText
                        color: Theme.text
                        font: Theme.font("labelStrong", Ui.sx)
                    }
                    GlassDropdownMenu {
                        objectName: "d" + dayRow.modelData.weekday + "-open-" + dayRow.modelData.open
                        Layout.fillWidth: true
                        compact: true
                        initialValue: dayRow.modelData.open
                        entries: screen.vm.timeEntries(dayRow.modelData.open)
                        onChosen: value => screen.vm.setDay(dayRow.modelData.weekday, value, dayRow.modelData.close)
                    }
                    Text { text: "–"; color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx) }
                    GlassDropdownMenu {
                        objectName: "d" + dayRow.modelData.weekday + "-close-" + dayRow.modelData.close
                        Layout.fillWidth: true
                        compact: true
                        initialValue: dayRow.modelData.close
                        entries: screen.vm.timeEntries(dayRow.modelData.close)
                        onChosen: value => screen.vm.setDay(dayRow.modelData.weekday, dayRow.modelData.open, value)
                    }
                }
            }
            RowLayout {
                visible: screen.vm.openDays.length > 0
                Layout.fillWidth: true
                Item {
                    objectName: "perDayToggle"
                    implicitWidth: perDayRow.implicitWidth
                    implicitHeight: Math.max(48, perDayRow.implicitHeight)
                    Row {
                        id: perDayRow
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: Ui.w(Theme.space2xs)
                        Text {
                            text: Loc.tr3("Set different hours per day", "逐日設定不同時間", "逐日设置不同时间")
                            textFormat: Text.PlainText
                            color: Theme.accent
                            font: Theme.font("labelStrong", Ui.sx)
                        }
                        AppIcon { name: screen.vm.perDay ? "chevron-up" : "chevron-down"; size: Ui.r(16); color: Theme.accent }
                    }
                    MouseArea { anchors.fill: parent; onClicked: screen.vm.togglePerDay() }
                }
                Item { Layout.fillWidth: true }
                AppIcon { name: "clock"; size: Ui.r(16); color: Theme.mutedText }
                Text {
                    objectName: "hoursSummary"
                    text: screen.vm.hoursSummary
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("bodyCompact", Ui.sx)
                }
            }
        }

        SettingsSectionHeader { title: Loc.tr3("Holidays", "假日設定", "假日设置") }
        SettingsCard {
            objectName: "holidaysEditor"
            Text {
                Layout.fillWidth: true
                text: Loc.tr3("Dates that differ from the weekly hours. Closed shuts the store that whole day; Open sets special hours for it. Online booking follows both.",
                              "與每週營業時間不同的日期。「休息」表示當天整天不營業；「營業」可設定當天的特別時段。線上預約會依此調整。",
                              "与每周营业时间不同的日期。「休息」表示当天整天不营业；「营业」可设置当天的特别时段。线上预约会依此调整。")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.mutedText
                font: Theme.font("bodyCompact", Ui.sx)
            }
            Text {
                visible: !screen.vm.hasHolidays
                text: Loc.tr3("No holidays set", "尚未設定假日", "尚未设置假日")
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("bodyMedium", Ui.sx)
            }
            Repeater {
                model: screen.vm.upcomingHolidays
                delegate: HolidayRow { vm: screen.vm }
            }
            Item {
                objectName: "holidays-past-toggle"
                visible: screen.vm.pastHolidays.length > 0
                Layout.fillWidth: true
                implicitHeight: 48
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Ui.w(Theme.space2xs)
                    AppIcon { name: screen.vm.showPast ? "chevron-up" : "chevron-down"; size: Ui.r(16); color: Theme.mutedText }
                    Text {
                        text: Loc.tr3("Past holidays (%1)", "過去的假日（%1）", "过去的假日（%1）").arg(screen.vm.pastHolidays.length)
                        textFormat: Text.PlainText
                        color: Theme.mutedText
                        font: Theme.font("labelStrong", Ui.sx)
                    }
                }
                MouseArea { anchors.fill: parent; onClicked: screen.vm.toggleShowPast() }
            }
            Repeater {
                model: screen.vm.showPast ? screen.vm.pastHolidays : []
                delegate: HolidayRow { vm: screen.vm; opacity: 0.55 }
            }
            SettingsSecondaryButton {
                objectName: "holiday-add"
                text: Loc.tr3("Add holiday", "新增假日", "新增假日")
                onClicked: screen.vm.addHoliday()
            }
        }

        SettingsSectionHeader { title: Loc.tr3("Batch Create Holidays", "批量新增假日", "批量新增假日") }
        SettingsCard {
            objectName: "holidayBatch"
            Text {
                text: Loc.tr3("Start date", "起始日期", "起始日期")
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.font("labelStrong", Ui.sx)
            }
            HolidayDateBox {
                objectName: "batch-start"
                dateLabel: screen.vm.batchStartLabel
                error: screen.vm.batchStartError.length > 0
                onTapped: screen.vm.pickBatchStart()
            }
            Text {
                objectName: "batchStartError"
                visible: screen.vm.batchStartError.length > 0
                Layout.fillWidth: true
                text: screen.vm.batchStartError
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.error
                font: Theme.font("caption", Ui.sx)
            }
            Text {
                text: Loc.tr3("End date", "結束日期", "结束日期")
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.font("labelStrong", Ui.sx)
            }
            HolidayDateBox {
                objectName: "batch-end"
                dateLabel: screen.vm.batchEndLabel
                error: screen.vm.batchEndError.length > 0
                onTapped: screen.vm.pickBatchEnd()
            }
            Text {
                objectName: "batchEndError"
                visible: screen.vm.batchEndError.length > 0
                Layout.fillWidth: true
                text: screen.vm.batchEndError
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.error
                font: Theme.font("caption", Ui.sx)
            }
            SettingsSecondaryButton {
                objectName: "batch-add"
                Layout.alignment: Qt.AlignRight
                text: Loc.tr3("Add to list", "加入清單", "加入列表")
                onClicked: screen.vm.submitBatch()
            }
        }

        SettingsSectionHeader { title: Loc.tr3("Branding", "品牌", "品牌") }
        SettingsCard {
            objectName: "brandingCard"
            StoreMediaTile {
                kind: "logo"
                url: screen.vm.logoUrl
                localPath: screen.vm.logoPath
                title: "Logo"
                description: Loc.tr3("Square, ~512px+. PNG or JPG. Transparent OK. Shows as the badge on your booking page.",
                                     "正方形，建議 512px 以上。PNG 或 JPG 格式，可使用透明背景。將顯示為預約頁面上的標誌。",
                                     "正方形，建议 512px 以上。PNG 或 JPG 格式，可使用透明背景。将显示为预约页面上的标志。")
                busy: screen.media.logoBusy === true
                error: screen.media.logoError || ""
                onPick: path => screen.vm.uploadImage("logo", path)
                onRemove: screen.vm.removeImage("logo")
            }
            Rectangle {
                visible: screen.vm.coverShown
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.withAlpha(Theme.text, 0.1)
            }
            StoreMediaTile {
                objectName: "coverTile"
                visible: screen.vm.coverShown
                kind: "cover"
                url: screen.vm.coverUrl
                title: Loc.tr3("Cover photo", "封面照片", "封面照片")
                description: Loc.tr3("Landscape 16:9, ~1600×900+. JPG. The hero banner on your booking page.",
                                     "橫式 16:9，建議 1600×900 以上。JPG 格式，作為預約頁面的主視覺橫幅。",
                                     "横式 16:9，建议 1600×900 以上。JPG 格式，作为预约页面的主视觉横幅。")
                publicNote: Loc.tr3("Shown publicly on your booking page.", "將公開顯示於您的預約頁面。", "将公开显示于您的预约页面。")
                busy: screen.media.coverBusy === true
                error: screen.media.coverError || ""
                onPick: path => screen.vm.uploadImage("cover", path)
                onRemove: screen.vm.removeImage("cover")
            }
        }
    }
}
