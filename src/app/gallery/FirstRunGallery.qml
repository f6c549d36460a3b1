pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// Every part of the first-run kit in each of its states, on the first-run backdrop, in the active
// theme and language: for developers, the screenshot tests and the first-frame benchmark.
// `scrollTo(0 or 1)` shows the top or the bottom half.
OnboardingAmbientBg {
    id: gallery
    objectName: "firstRunGallery"
    width: 1280
    height: 800

    property var hours: ({ "1": { open: 540, close: 1080 }, "2": { open: 600, close: 1140 }, "3": { open: 540, close: 1080 },
                           "4": { open: 555, close: 1080 }, "5": { open: 540, close: 1080 }, "6": { open: 540, close: 1080 } })
    property int typed: 2
    property string lastTap

    function scrollTo(fraction) {
        flick.contentY = Math.max(0, (flick.contentHeight - flick.height) * fraction)
    }

    component Caption: KitText {
        textStyle: "firstRunSmall"
        color: Theme.firstRunSubtitle
    }

    Flickable {
        id: flick
        objectName: "firstRunGalleryFlick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.implicitHeight + Ui.h(48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: page
            x: Ui.w(24)
            y: Ui.h(20)
            width: flick.width - Ui.w(48)
            spacing: Ui.h(24)

            KitText {
                text: Loc.tr3("First-run kit", "首次設定元件", "首次设置组件") + "  ·  " + (Theme.dark ? "dark" : "light") + " · " + Loc.localeName
                textStyle: "firstRunCardTitle"
                color: Theme.firstRunTitle
            }

            Row {
                spacing: Ui.w(24)

                // Buttons, loaders, toggles and choice cards.
                Column {
                    width: Ui.w(360)
                    spacing: Ui.h(12)
                    Caption { text: Loc.tr3("Calls to action: ready, dimmed, busy", "主要按鈕：可按、變淡、處理中", "主要按钮：可按、变淡、处理中") }
                    OnboardingCtaButton {
                        objectName: "galleryCta"
                        label: Loc.tr3("CONTINUE", "繼續", "继续")
                        onTapped: gallery.lastTap = "cta"
                    }
                    OnboardingCtaButton {
                        objectName: "galleryCtaDimmed"
                        label: Loc.tr3("CONTINUE", "繼續", "继续")
                        dimmed: true
                        onTapped: gallery.lastTap = "dimmed"
                    }
                    Row {
                        spacing: Ui.w(12)
                        OnboardingCtaButton {
                            objectName: "galleryCtaBusy"
                            width: Ui.w(174)
                            label: Loc.tr3("CONTINUE", "繼續", "继续")
                            busy: true
                            dimmed: true
                            onTapped: gallery.lastTap = "busy"
                        }
                        OnboardingCtaButton {
                            width: Ui.w(174)
                            label: Loc.tr3("CONTINUE", "繼續", "继续")
                            busy: true
                            busyLabel: Loc.tr3("SAVING...", "儲存中...", "保存中...")
                        }
                    }
                    Caption { text: Loc.tr3("Back and outline buttons", "返回與外框按鈕", "返回与外框按钮") }
                    Row {
                        spacing: Ui.w(12)
                        OnboardingBackButton {
                            objectName: "galleryBack"
                            label: Loc.tr3("BACK", "返回", "返回")
                            onTapped: gallery.lastTap = "back"
                        }
                        OnboardingBackButton {
                            objectName: "galleryBackDisabled"
                            label: Loc.tr3("BACK", "返回", "返回")
                            tappable: false
                            width: Ui.w(100)
                            height: Ui.h(50)
                            radius: 6
                            onTapped: gallery.lastTap = "backDisabled"
                        }
                    }
                    Row {
                        spacing: Ui.w(12)
                        OnboardingOutlineButton {
                            objectName: "galleryOutline"
                            width: Ui.w(170)
                            label: Loc.tr3("Resend code", "重新寄送", "重新发送")
                            onTapped: gallery.lastTap = "outline"
                        }
                        OnboardingOutlineButton {
                            objectName: "galleryOutlineBusy"
                            width: Ui.w(170)
                            label: Loc.tr3("Resend code", "重新寄送", "重新发送")
                            busy: true
                            onTapped: gallery.lastTap = "outlineBusy"
                        }
                    }
                    Caption { text: Loc.tr3("Loader, badge, toggles, error line", "載入、標籤、開關、錯誤訊息", "加载、标签、开关、错误信息") }
                    Row {
                        spacing: Ui.w(16)
                        OnboardingLoader { anchors.verticalCenter: parent.verticalCenter; size: 24 }
                        OnboardingLoadingBadge {
                            anchors.verticalCenter: parent.verticalCenter
                            label: Loc.tr3("Checking…", "檢查中…", "检查中…")
                        }
                        OnboardingToggle {
                            objectName: "galleryToggle"
                            property bool on: true
                            value: on
                            onTapped: on = !on
                        }
                        OnboardingToggle { value: false }
                    }
                    OnboardingFieldError {
                        width: parent.width
                        message: Loc.tr3("Please enter a valid ZIP code", "請輸入有效的郵遞區號", "请输入有效的邮递区号")
                    }
                    Caption { text: Loc.tr3("Choice cards", "選擇卡片", "选择卡片") }
                    OnboardingChoiceList {
                        objectName: "galleryChoices"
                        width: parent.width
                        height: Ui.h(236)
                        gap: 12
                        OnboardingChoiceCard {
                            width: parent.width
                            glyph: ({ pathData: "M5 7H8L11 20H24L27 10H9M13 26C13 26.55 12.55 27 12 27C11.45 27 11 26.55 11 26C11 25.45 11.45 25 12 25C12.55 25 13 25.45 13 26ZM24 26C24 26.55 23.55 27 23 27C22.45 27 22 26.55 22 26C22 25.45 22.45 25 23 25C23.55 25 24 25.45 24 26Z", color: Theme.firstRunIndigo })
                            iconBackground: Theme.firstRunMist
                            title: Loc.tr3("Set up a new store", "建立新店家", "建立新店家")
                            subtitle: Loc.tr3("Start fresh on this device.", "在這台裝置上從頭開始。", "在这台设备上从头开始。")
                            onTapped: gallery.lastTap = "choice"
                        }
                        OnboardingChoiceCard {
                            width: parent.width
                            icon: "login"
                            title: Loc.tr3("Sign in", "登入", "登录")
                            subtitle: Loc.tr3("Use an existing account.", "使用現有帳號。", "使用现有账号。")
                        }
                        OnboardingChoiceCard {
                            objectName: "galleryChoiceDisabled"
                            width: parent.width
                            icon: "devices"
                            tappable: false
                            title: Loc.tr3("Add an extra device", "新增裝置", "新增设备")
                            subtitle: Loc.tr3("Not available offline.", "離線時無法使用。", "离线时无法使用。")
                            onTapped: gallery.lastTap = "choiceDisabled"
                        }
                    }
                }

                // Fields, the language switch, the offline banner and a step's card.
                Column {
                    width: Ui.w(400)
                    spacing: Ui.h(12)
                    Caption { text: Loc.tr3("Text fields: hint, filled, error, disabled", "文字欄位：提示、已填、錯誤、停用", "文字栏位：提示、已填、错误、停用") }
                    OnboardingTextField {
                        objectName: "galleryFieldHint"
                        width: parent.width
                        fieldKey: "field-store-name"
                        hint: Loc.tr3("Store name", "店名", "店名")
                    }
                    OnboardingTextField {
                        width: parent.width
                        text: "Glow Studio"
                    }
                    OnboardingTextField {
                        objectName: "galleryFieldError"
                        width: parent.width
                        text: "94103-56"
                        errorText: Loc.tr3("Please enter a valid ZIP code", "請輸入有效的郵遞區號", "请输入有效的邮递区号")
                    }
                    OnboardingTextField {
                        width: parent.width
                        text: "owner@salon.com"
                        enabled: false
                        radius: 8
                        focusColor: Theme.firstRunSignInFocus
                        focusWidth: 1.5
                        focusGlow: false
                    }
                    Caption { text: Loc.tr3("Select boxes", "下拉選單", "下拉菜单") }
                    OnboardingSelectBox {
                        objectName: "gallerySelect"
                        width: parent.width
                        selectedLabel: "California"
                        options: [{ label: "California", value: "CA" }, { label: "Oregon", value: "OR" }, { label: "Washington", value: "WA" }]
                        onChosen: value => { selectedLabel = value === "CA" ? "California" : value === "OR" ? "Oregon" : "Washington" }
                    }
                    Row {
                        spacing: Ui.w(12)
                        OnboardingSelectBox {
                            width: Ui.w(194)
                            options: []
                            errorText: Loc.tr3("Please select a state", "請選擇州", "请选择州")
                        }
                        OnboardingSelectBox {
                            width: Ui.w(194)
                            selectedLabel: "9:15 AM"
                            options: FirstRunHours.timeItems(555)
                            showChevron: false
                            horizontalInset: 12
                        }
                    }
                    Caption { text: Loc.tr3("Language switch and offline banner", "語言切換與離線提示", "语言切换与离线提示") }
                    OnboardingLanguageSwitch {}
                    OnboardingOfflineBanner {
                        width: parent.width
                        online: false
                    }
                    OnboardingGlassCard {
                        width: parent.width
                        height: Ui.h(150)
                        OnboardingStepHeader {
                            width: parent.width
                            title: Loc.tr3("01 Store information", "01 店家資訊", "01 店家信息")
                            subtitle: Loc.tr3("Tell us about your salon.", "介紹一下您的沙龍。", "介绍一下您的沙龙。")
                        }
                    }
                }

                // The code keypad, in entry and in error with the entry done.
                Column {
                    spacing: Ui.h(16)
                    OnboardingPinPanel {
                        objectName: "galleryPin"
                        title: Loc.tr3("Create your PIN", "設定您的 PIN", "设置您的 PIN")
                        subtitle: Loc.tr3("Four digits you will sign in with.", "登入時使用的四位數字。", "登录时使用的四位数字。")
                        length: 4
                        cardWidth: 380
                        filled: gallery.typed
                        onDigit: gallery.typed = Math.min(4, gallery.typed + 1)
                        onBackspace: gallery.typed = Math.max(0, gallery.typed - 1)
                        onClear: gallery.typed = 0
                    }
                    OnboardingPinPanel {
                        objectName: "galleryPinError"
                        title: Loc.tr3("Enter the code", "輸入驗證碼", "输入验证码")
                        errorText: Loc.tr3("Invalid code. Please check and try again", "驗證碼錯誤，請檢查後再試一次", "验证码错误，请检查后再试一次")
                        showError: true
                        length: 6
                        cardWidth: 380
                        filled: 6
                        keypadVisible: false
                        doneIcon: Component {
                            FigmaStrokeIcon {
                                width: Ui.r(32)
                                height: Ui.r(32)
                                pathData: "M11.6662 3.5L5.25017 9.9162L2.3338 6.99975"
                                viewBox: Qt.size(14, 14)
                                color: Theme.firstRunError
                            }
                        }
                    }
                }
            }

            // The side panels, the hours editor and the success panel.
            Row {
                spacing: Ui.w(24)
                height: Ui.h(620)
                OnboardingSidebar {
                    objectName: "gallerySidebar"
                    height: parent.height
                    width: Ui.w(240)
                    steps: [Loc.tr3("Store", "店家", "店家"), Loc.tr3("Owner", "店主", "店主"),
                            Loc.tr3("Service", "服務", "服务"), Loc.tr3("Done", "完成", "完成")]
                    currentIndex: 1
                }
                OnboardingWelcomePanel {
                    height: parent.height
                    width: Ui.w(400)
                }
                OnboardingHoursEditor {
                    objectName: "galleryHours"
                    width: Ui.w(548)
                    hours: gallery.hours
                    onEdited: next => gallery.hours = next
                }
            }
            OnboardingAllSet {
                objectName: "galleryAllSet"
                width: Ui.w(560)
                height: Ui.h(640)
                interactive: false
                title: Loc.tr3("You're all set", "一切就緒", "一切就绪")
                body: Loc.tr3("Your store is ready. The owner is signed in on this device.", "您的店家已準備就緒，店主已在這台裝置登入。", "您的店家已准备就绪，店主已在这台设备登录。")
            }
        }
    }
}
