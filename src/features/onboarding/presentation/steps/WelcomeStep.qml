pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The first page of a device that is not set up: set up a new store, or sign in to an existing
// account (not offered yet: its card stays disabled), and three statements about the system.
Flickable {
    id: step
    objectName: "welcomeStep"
    signal chose(string entry)
    signal languagePicked(string code)

    contentWidth: width
    contentHeight: column.implicitHeight + Ui.h(24)
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    Column {
        id: column
        width: step.width
        spacing: 0

        Item {
            width: parent.width
            height: language.height
            OnboardingLanguageSwitch {
                id: language
                anchors.right: parent.right
                onPicked: code => step.languagePicked(code)
            }
        }
        Item { width: 1; height: Ui.h(18) }
        OnboardingStepHeader {
            width: parent.width
            title: Loc.tr3("Welcome", "歡迎", "欢迎")
            subtitle: Loc.tr3("Choose an option below to get started with Brimvale AI.", "選擇以下選項，開始使用 Brimvale AI。",
                              "选择以下选项，开始使用 Brimvale AI。")
        }
        Item { width: 1; height: Ui.h(28) }
        OnboardingChoiceCard {
            objectName: "welcomeSetUpNewStore"
            width: parent.width
            glyph: ({ pathData: "M5 7H8L11 20H24L27 10H9M13 26C13 26.55 12.55 27 12 27C11.45 27 11 26.55 11 26C11 25.45 11.45 25 12 25C12.55 25 13 25.45 13 26ZM24 26C24 26.55 23.55 27 23 27C22.45 27 22 26.55 22 26C22 25.45 22.45 25 23 25C23.55 25 24 25.45 24 26Z", color: Theme.firstRunDeepIndigo })
            iconBackground: Theme.firstRunHairline
            title: Loc.tr3("Set up a new store", "建立新店", "建立新店")
            subtitle: Loc.tr3("Create your store and owner account to get started with Brimvale AI.",
                              "建立你的店家與店主帳號，開始使用 Brimvale AI。", "建立你的店家与店主账号，开始使用 Brimvale AI。")
            onTapped: step.chose("signUp")
        }
        Item { width: 1; height: Ui.h(14) }
        OnboardingChoiceCard {
            objectName: "welcomeSignIn"
            width: parent.width
            // Signing in to an existing account comes with the cloud sign-in.
            tappable: false
            glyph: ({ pathData: "M13 15C15.76 15 18 12.76 18 10C18 7.24 15.76 5 13 5C10.24 5 8 7.24 8 10C8 12.76 10.24 15 13 15ZM4 27C4 22.03 8.03 18 13 18C15.2 18 17.2 18.79 18.76 20.1M24 14C25.66 14 27 15.34 27 17C27 18.66 25.66 20 24 20C22.34 20 21 18.66 21 17C21 15.34 22.34 14 24 14ZM24 20V28M24 24H27M24 27H26", color: Theme.firstRunInk })
            iconBackground: Theme.firstRunMist
            title: Loc.tr3("Sign in to existing account", "登入既有帳號", "登录既有账号")
            subtitle: Loc.tr3("Recover a store, register a new tablet, or add a register device.", "復原店家、註冊新平板，或新增收銀裝置。",
                              "复原店家、注册新平板，或新增收银设备。")
        }
        Item { width: 1; height: Ui.h(40) }
        Row {
            id: pillars
            objectName: "welcomePillars"
            width: parent.width
            spacing: Ui.w(40)
            readonly property real columnWidth: (width - 2 * spacing) / 3
            Repeater {
                model: [
                    { path: "M11 2L4 5V10C4 14.4 7 18.4 11 20C15 18.4 18 14.4 18 10V5L11 2ZM8 11L10 13L14 9",
                      title: Loc.tr3("Secure & Reliable", "安全可靠", "安全可靠"),
                      body: Loc.tr3("Your data is protected with enterprise-grade security and automated system backups.",
                                    "以企業級安全防護與自動系統備份，保護您的資料。", "以企业级安全防护与自动系统备份，保护您的资料。") },
                    { path: "M6.5 17H16C18.2 17 20 15.2 20 13C20 10.9 18.4 9.2 16.3 9C15.7 6.1 13.1 4 10 4C6.7 4 4 6.5 3.7 9.7C2.1 10.3 1 11.8 1 13.5C1 15.4 2.6 17 4.5 17H6.5Z",
                      title: Loc.tr3("Always in Sync", "隨時同步", "随时同步"),
                      body: Loc.tr3("Access your business anytime, anywhere, across mobile, tablet, and register devices seamlessly.",
                                    "隨時隨地透過手機、平板與收銀裝置，順暢存取您的業務。", "随时随地通过手机、平板与收银设备，顺畅存取您的业务。") },
                    { path: "M4 13V11C4 7.13 7.13 4 11 4C14.87 4 18 7.13 18 11V13M4 13H7V18H4V13ZM15 13H18V18H15V13ZM18 18C18 19.66 16.2 20 13 20",
                      title: Loc.tr3("24/7 Support", "全天候支援", "全天候支持"),
                      body: Loc.tr3("Our dedicated response team is here to help you succeed, resolve inquiries, and handle custom requests.",
                                    "專屬服務團隊隨時協助您成功、解答疑問並處理客製化需求。", "专属服务团队随时协助您成功、解答疑问并处理客制化需求。") }
                ]
                delegate: Column {
                    id: pillar
                    required property var modelData
                    width: pillars.columnWidth
                    spacing: Ui.h(12)
                    Rectangle {
                        width: Ui.r(48)
                        height: width
                        radius: Ui.r(24)
                        color: Theme.firstRunHaze
                        border.width: 1
                        border.color: Theme.firstRunHairline
                        FigmaStrokeIcon {
                            anchors.centerIn: parent
                            width: Ui.r(22)
                            height: width
                            pathData: pillar.modelData.path
                            viewBox: Qt.size(22, 22)
                            color: Theme.firstRunInk
                            strokeWidth: 1.5
                        }
                    }
                    KitText {
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: pillar.modelData.title
                        textStyle: "firstRunButton"
                        color: Theme.firstRunTitle
                    }
                    KitText {
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: pillar.modelData.body
                        textStyle: "firstRunTagline"
                        color: Theme.firstRunBody
                    }
                }
            }
        }
    }
}
