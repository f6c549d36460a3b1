import QtQuick
import Glimmerpad

// The closing page of a new store: everything is collected; the bottom bar's button makes the store.
OnboardingAllSet {
    objectName: "menuIntroStep"
    title: "04 " + Loc.tr3("You're All Set!", "一切準備就緒！", "一切准备就绪！")
    body: Loc.tr3("All look good! Your core business profile is configured. Advanced options for staff and business management can be accessed via settings.",
                  "看起來一切正常！你的核心業務資料已設定完成。員工與商店管理的進階選項可在「設定」中找到。",
                  "看起来一切正常！你的核心业务资料已设置完成。员工与商店管理的进阶选项可在「设置」中找到。")
}
