pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// Every control of the kit on one page, in the active theme and language: for developers and
// for the screenshot tests.
AmbientBackground {
    id: gallery
    objectName: "kitGallery"
    width: 1280
    height: 800

    component Caption: Text {
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("labelLarge", Ui.sx)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Ui.r(Theme.space4xl)
        spacing: Ui.h(Theme.spaceXl)

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: Loc.tr3("Kit gallery", "元件一覽", "组件一览")
                textFormat: Text.PlainText
                font: Theme.font("displayLarge", Ui.sx)
                color: Theme.text
            }
            Text {
                text: (Theme.dark ? "dark" : "light") + " · " + Loc.localeName
                font: Theme.font("bodyMedium", Ui.sx)
                color: Theme.mutedText
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: Ui.w(Theme.space4xl)

            // Feedback: toasts, notices, the lost-link banner.
            ColumnLayout {
                Layout.preferredWidth: Ui.w(440)
                Layout.maximumWidth: Ui.w(440)
                Layout.fillWidth: false
                Layout.fillHeight: true
                spacing: Ui.h(Theme.spaceMd)
                Caption { text: Loc.tr3("Toasts", "提示", "提示") }
                Repeater {
                    model: [
                        { kind: AppToast.Success, closable: false, en: "Saved.", hant: "已儲存。", hans: "已保存。" },
                        { kind: AppToast.Warning, closable: true, en: "The printer is offline.", hant: "印表機離線。", hans: "打印机离线。" },
                        { kind: AppToast.Error, closable: true, en: "Can't reach the main device. Nothing was changed.",
                          hant: "連不上主機，這次操作沒有生效。", hans: "连不上主机，这次操作没有生效。" }
                    ]
                    delegate: Item {
                        id: toastRow
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredHeight: card.height
                        ToastCard {
                            id: card
                            kind: toastRow.modelData.kind
                            closable: toastRow.modelData.closable
                            message: Loc.tr3(toastRow.modelData.en, toastRow.modelData.hant, toastRow.modelData.hans)
                        }
                    }
                }
                Caption { text: Loc.tr3("Notice bars", "通知列", "通知栏") }
                HeaderNoticeBar {
                    Layout.fillWidth: true
                    iconName: "cloud"
                    message: Loc.tr3("Verify the store's cloud account to turn on uploads.", "請驗證店家的雲端帳號以開啟上傳。", "请验证店家的云端账号以开启上传。")
                    actionLabel: Loc.tr3("Verify", "驗證", "验证")
                    hasAction: true
                    dismissible: true
                }
                HeaderNoticeBar {
                    Layout.fillWidth: true
                    tone: HeaderNoticeBar.Tone.Warning
                    iconName: "warning"
                    message: Loc.tr3("Uploads are paused.", "上傳已暫停。", "上传已暂停。")
                }
                HeaderNoticeBar {
                    Layout.fillWidth: true
                    tone: HeaderNoticeBar.Tone.Error
                    iconName: "error"
                    message: Loc.tr3("Uploads failed.", "上傳失敗。", "上传失败。")
                    dismissible: true
                }
                PrimaryDisconnectedBanner {
                    Layout.fillWidth: true
                    connected: false
                }
                Caption { text: Loc.tr3("Spacing", "間距", "间距") }
                Row {
                    objectName: "gallerySpacing"
                    spacing: Ui.w(Theme.space2xs)
                    Repeater {
                        model: [
                            { name: "3xs", size: Theme.space3xs }, { name: "2xs", size: Theme.space2xs },
                            { name: "xs", size: Theme.spaceXs }, { name: "sm", size: Theme.spaceSm },
                            { name: "md", size: Theme.spaceMd }, { name: "lg", size: Theme.spaceLg },
                            { name: "xl", size: Theme.spaceXl }, { name: "2xl", size: Theme.space2xl },
                            { name: "3xl", size: Theme.space3xl }, { name: "4xl", size: Theme.space4xl },
                            { name: "5xl", size: Theme.space5xl }, { name: "6xl", size: Theme.space6xl }
                        ]
                        delegate: Column {
                            id: spaceToken
                            required property var modelData
                            spacing: Ui.h(Theme.space2xs)
                            Item {
                                width: Ui.w(Theme.space6xl)
                                height: Ui.h(Theme.space6xl)
                                Rectangle {
                                    anchors.bottom: parent.bottom
                                    width: Ui.w(spaceToken.modelData.size)
                                    height: Ui.h(spaceToken.modelData.size)
                                    color: Theme.accent
                                }
                            }
                            KitText { text: spaceToken.modelData.name; textStyle: "chip"; color: Theme.mutedText }
                        }
                    }
                }
                Caption { text: Loc.tr3("Corners", "圓角", "圆角") }
                Row {
                    objectName: "galleryRadii"
                    spacing: Ui.w(Theme.spaceMd)
                    Repeater {
                        model: [
                            { name: "xs", size: Theme.radiusXs }, { name: "sm", size: Theme.radiusSm },
                            { name: "md", size: Theme.radiusMd }, { name: "lg", size: Theme.radiusLg },
                            { name: "xl", size: Theme.radiusXl }, { name: "2xl", size: Theme.radius2xl },
                            { name: "3xl", size: Theme.radius3xl }, { name: "4xl", size: Theme.radius4xl }
                        ]
                        delegate: Column {
                            id: radiusToken
                            required property var modelData
                            spacing: Ui.h(Theme.space2xs)
                            Rectangle {
                                width: Ui.r(44)
                                height: Ui.r(44)
                                radius: Ui.r(radiusToken.modelData.size)
                                color: Theme.softAccentFill
                                border.color: Theme.accent
                                border.width: 1
                            }
                            KitText { text: radiusToken.modelData.name; textStyle: "chip"; color: Theme.mutedText }
                        }
                    }
                }
                Item { Layout.fillHeight: true }
            }

            // The amount keypad.
            AmountNumpad {
                objectName: "galleryNumpad"
                Layout.preferredWidth: Ui.w(340)
                Layout.maximumWidth: Ui.w(340)
                Layout.fillHeight: true
                title: Loc.tr3("Enter Amount", "輸入金額", "输入金额")
                subtitle: Loc.tr3("Gel manicure", "凝膠美甲", "凝胶美甲")
                quickAmounts: [20, 50, 100]
                showChange: true
                Component.onCompleted: {
                    vm.maxValue = 50
                    vm.changeDue = 7.5
                    vm.initial = 62.5
                }
            }

            // The visual kit.
            GlassPanel {
                Layout.fillWidth: true
                Layout.fillHeight: true
                borderSide: GlassPanel.BorderSide.Right
                padding: Ui.r(Theme.space2xl)
                ColumnLayout {
                    anchors.fill: parent
                    spacing: Ui.h(Theme.spaceLg)
                    Caption { text: Loc.tr3("Tiles and buttons", "磁貼與按鈕", "磁贴与按钮") }
                    RowLayout {
                        spacing: Ui.w(Theme.spaceMd)
                        Repeater {
                            model: [Loc.tr3("Haircut", "剪髮", "剪发"), Loc.tr3("Colour", "染髮", "染发")]
                            delegate: GlassPressable {
                                id: tile
                                required property string modelData
                                Layout.preferredWidth: Ui.w(120)
                                Layout.preferredHeight: Ui.h(64)
                                Text {
                                    anchors.centerIn: parent
                                    text: tile.modelData
                                    color: Theme.text
                                    font: Theme.font("titleMedium", Ui.sx)
                                }
                            }
                        }
                        IconActionButton { objectName: "galleryIconButton"; iconName: "edit" }
                        IconActionButton { iconName: "trash"; iconColor: Theme.danger }
                    }
                    Caption { text: Loc.tr3("Tabs", "分頁", "分页") }
                    Flow {
                        Layout.fillWidth: true
                        spacing: Ui.w(Theme.spaceXs)
                        BrandTintTabChip { objectName: "galleryTabSelected"; label: Loc.tr3("Waiting", "等候中", "等候中"); selected: true; count: 3 }
                        BrandTintTabChip { label: Loc.tr3("In service", "服務中", "服务中"); count: 0 }
                        BrandTintTabChip { objectName: "galleryTabPlain"; label: Loc.tr3("Done", "已完成", "已完成") }
                    }
                    Caption { text: Loc.tr3("Badges", "標籤", "标签") }
                    Row {
                        spacing: Ui.w(Theme.spaceSm)
                        Text { text: "Amy Chen"; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("titleMedium", Ui.sx) }
                        VipBadge { anchors.verticalCenter: parent.verticalCenter }
                        AllergyBadge { anchors.verticalCenter: parent.verticalCenter }
                        AllergyBadge {
                            objectName: "galleryLongAllergy"
                            anchors.verticalCenter: parent.verticalCenter
                            maximumWidth: Ui.w(90)
                            label: Loc.tr3("ALLERGY: LATEX, ACETONE", "過敏：乳膠、丙酮", "过敏：乳胶、丙酮")
                        }
                    }
                    Caption { text: Loc.tr3("Loading", "載入中", "加载中") }
                    Column {
                        spacing: Ui.h(Theme.spaceXs)
                        Skeleton { width: Ui.w(260); height: Ui.h(14) }
                        Skeleton { width: Ui.w(180); height: Ui.h(14) }
                        Skeleton { width: Ui.w(220); height: Ui.h(40); cornerRadius: 10 }
                    }
                    Caption { text: Loc.tr3("Messages", "訊息", "消息") }
                    Text {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        color: Theme.text
                        font: Theme.font("bodyLarge", Ui.sx)
                        text: Loc.bookingGuestTab(2) + " · " + Loc.dashboardStaffStatusBusyWith("Amy") + "\n"
                              + Loc.depositCfgStaffCount(0) + " · " + Loc.depositCfgStaffCount(1) + " · "
                              + Loc.depositCfgServicesCount(4)
                    }
                    KitText {
                        text: Loc.tr3("Display headline", "標題字體", "标题字体")
                        textStyle: "headlineMedium"
                    }
                    Caption { text: Loc.tr3("Menu", "選單", "菜单") }
                    KitButton {
                        id: galleryMenuOpener
                        objectName: "galleryMenuOpener"
                        text: Loc.tr3("More actions", "更多操作", "更多操作")
                        onClicked: galleryMenu.open()
                    }
                    KitMenu {
                        id: galleryMenu
                        objectName: "galleryMenu"
                        opener: galleryMenuOpener
                        KitMenuRow { text: Loc.tr3("Edit profile", "編輯資料", "编辑资料") }
                        KitMenuRow { text: Loc.tr3("Archive", "封存", "归档"); destructive: true }
                    }
                    Item { Layout.fillHeight: true }
                }
            }
        }
    }
}
